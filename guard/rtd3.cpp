#include "guard/rtd3.h"

#include "devices/tbt_host.h"
#include "log/debug_log.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/text.h"
#include "tools/run_and_capture.h"
#include "tools/system_programs.h"
#include "tools/temp_files.h"

namespace {

struct Script {
    const char* body;
    const wchar_t* scriptName;
    const wchar_t* batchName;
};

const Script kGet = {"foreach ($p in $powerMgmt){\r\n\tEcho $p.Enable\r\n}\r\n", L"GetRTD3Tbt3.ps1",
                     L"GetRTD3Tbt3.bat"};
const Script kDisable = {"foreach ($p in $powerMgmt){\r\n\t$p.Enable = $False\r\n\t$p.psbase.Put()\r\n}\r\n",
                         L"DisRTD3Tbt3.ps1", L"DisRTD3Tbt3.bat"};
const Script kEnable = {"foreach ($p in $powerMgmt){\r\n\t$p.Enable = $True\r\n\t$p.psbase.Put()\r\n}\r\n",
                        L"EnRTD3Tbt3.ps1", L"EnRTD3Tbt3.bat"};

std::wstring InFolder(const std::wstring& folder, const std::wstring& name) {
    return folder.empty() || folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
}

std::wstring InTemp(const std::wstring& name) {
    return InFolder(TempFiles.tempFolder, name);
}

// Writes the script and its batch file afresh and runs the batch file; returns what it printed.
// The temporary folder may hold blanks and letters that no 8-bit code page has: the batch file
// names it only as its own folder (%~dp0), so its text is plain ASCII whatever the folder, every
// path on a command line is quoted, and the batch file runs in the command interpreter (/s: the
// outer quotes go, the quoted path stays; /d: no AutoRun command of the user's prints into the
// answer). Its one line starts with @, so that the interpreter does not echo it into the answer.
std::wstring RunScript(const Script& script) {
    const std::string text =
        FmtA("$powerMgmt = Get-WmiObject MSPower_DeviceEnable -Namespace root\\wmi | where "
             "{$_.InstanceName.Contains(\"%s\")}\r\n",
             TbtControllerHardwareId) +
        script.body;
    plat::DeleteFileAt(InTemp(script.scriptName));
    AppendTextToFile(TempFiles.tempFolder, script.scriptName, text);
    plat::DeleteFileAt(InTemp(script.batchName));
    AppendTextToFile(TempFiles.tempFolder, script.batchName,
                     FmtA("@\"%s\" -f \"%%~dp0%s\"", PowerShellPath(), script.scriptName));
    return RunAndCapture(SystemCommand(L"cmd.exe", L"/d /s /c \"\"" + InTemp(script.batchName) + L"\"\""));
}

} // namespace

std::wstring KnownExecutionPolicy(const std::wstring& text) {
    static const wchar_t* const kPolicies[] = {L"Restricted", L"AllSigned", L"RemoteSigned", L"Unrestricted",
                                               L"Bypass",     L"Undefined", L"Default"};
    const size_t begin = text.find_first_not_of(L" \t\r\n");
    const size_t end = text.find_last_not_of(L" \t\r\n");
    if (begin == std::wstring::npos)
        return L"";
    const std::wstring word = text.substr(begin, end - begin + 1);
    for (const wchar_t* policy : kPolicies)
        if (plat::EqualsNoCase(word, policy))
            return policy;
    return L"";
}

void AppendTextToFile(const std::wstring& folder, const std::wstring& name, const std::string& text) {
    plat::File file = plat::File::OpenReadWrite(InFolder(folder, name), plat::Share::None);
    if (!file.IsOpen())
        return;
    if (file.SeekEnd())
        file.Write(text);
    file.Flush();
}

namespace {

// Without the controller's ID the scripts' filter would match every device of the PC.
bool ControllerKnown() {
    if (!TbtControllerHardwareId.empty())
        return true;
    DebugLog(L"No Thunderbolt controller hardware ID, RTD3 not switched");
    return false;
}

} // namespace

uint8_t ReadExecutionPolicy(SavedPowerSettingsRecord& fields) {
    if (!plat::PathExists(PowerShellPath()))
        return 1;
    const std::wstring policy = RunAndCapture(PowerShellCommand(L"Get-ExecutionPolicy -Scope CurrentUser"));
    fields.previousPolicy = KnownExecutionPolicy(policy);
    if (fields.previousPolicy.empty())
        return 2;
    if (policy.find(L"Bypass") != std::wstring::npos)
        fields.policyWasBypass = 1;
    return 0;
}

void SwitchPolicyToBypass() {
    RunAndCapture(PowerShellCommand(L"Set-ExecutionPolicy -ExecutionPolicy ByPass -Scope CurrentUser"));
}

bool SetExecutionPolicy(const std::wstring& policy) {
    if (!plat::PathExists(PowerShellPath()))
        return false;
    RunAndCapture(PowerShellCommand(L"Set-ExecutionPolicy -ExecutionPolicy " + KnownExecutionPolicy(policy) +
                                    L" -Scope CurrentUser"));
    return true;
}

uint8_t GetRTD3Tbt3(SavedPowerSettingsRecord& fields) {
    if (!ControllerKnown())
        return 4;
    const std::wstring state = RunScript(kGet);
    if (state.empty())
        return 3;
    if (state.find(L"False") != std::wstring::npos)
        fields.rtd3Default = 0;
    else if (state.find(L"True") != std::wstring::npos)
        fields.rtd3Default = 1;
    plat::DeleteFileAt(InTemp(kGet.batchName));
    return 0;
}

uint8_t DisRTD3Tbt3() {
    if (!ControllerKnown())
        return 0;
    RunScript(kDisable);
    plat::DeleteFileAt(InTemp(kDisable.batchName));
    return 0;
}

uint8_t EnRTD3Tbt3() {
    if (!ControllerKnown())
        return 0;
    RunScript(kEnable);
    plat::DeleteFileAt(InTemp(kEnable.batchName));
    return 0;
}
