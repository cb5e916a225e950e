// powershell.exe: the execution-policy cmdlets and the MSPower_DeviceEnable scripts that the
// updater writes, nothing more. State lives in machine.ini:
//
//   [PowerShell]      CurrentUserPolicy=, LocalMachinePolicy= (missing: Undefined)
//   [PowerDevice.N]   the MSPower_DeviceEnable objects: InstanceName= (missing: HardwareID + "\N_0"),
//                     Enable=1|0 (missing: 1); Present=0 devices have no object
//   [Faults]          PowerShell.Silent=1 (acts, prints nothing), PowerShell.PolicySilent=1
//                     (Get-ExecutionPolicy prints nothing), PowerShell.Hang=<PC seconds> (sleeps first),
//                     PowerShell.PutFails=1 (every MSPower_DeviceEnable Put() fails with an error and
//                     changes nothing), PowerShell.PolicyLocked=1 (Set-ExecutionPolicy is refused
//                     access to the policy's registry key and changes nothing)
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/profile_text.h"
#include "platform/text.h"
#include "sim/pc/machine_ini.h"
#include "sim/pc/sim_pc.h"
#include "sim/pc/state_file.h"
#include "sim/system/system_tool.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace zsim::system {
namespace {

// PowerShell.exe's code for a -File argument that names no file.
constexpr uint32_t kNoScriptFile = 0xFFFD0000;

const char* const kPolicies[] = {"Restricted",   "AllSigned", "RemoteSigned",
                                 "Unrestricted", "Bypass",    "Undefined"};
const char* const kScopes[] = {"CurrentUser", "LocalMachine"};

// Set by PowerShellMain from the PowerShell.Silent fault before anything else runs; Say and
// SayError then drop all output, while journal lines and exit codes are unaffected.
bool silent = false;

void Say(const std::string& text) {
    if (!silent)
        Print(text);
}

void SayError(const std::string& text) {
    if (!silent)
        PrintError(text);
}

// The canonical spelling of one of the names, matched without regard to case; empty when none.
template <size_t N> std::string Canonical(const char* const (&names)[N], std::string_view word) {
    // Returns the table's own spelling, so "remotesigned" comes back as "RemoteSigned" and is
    // stored that way.
    for (const char* name : names)
        if (plat::EqualsNoCase(word, name))
            return name;
    return "";
}

// A parameter name as PowerShell takes it: any unambiguous prefix will do, here the leading
// letters that tell our few parameters apart.
bool IsParameter(std::string_view word, std::string_view name, size_t shortest) {
    // Takes the dash plus from shortest up to all of the name's letters: with name "Scope" and
    // shortest 1, "-s", "-SC" and "-scope" match, while "-" and "-Scopes" do not. A shortest of 3
    // is what separates "-NoP", "-NoL" and "-Non".
    if (word.size() < 2 || word[0] != '-' || word.size() - 1 < shortest || word.size() - 1 > name.size())
        return false;
    return plat::EqualsNoCase(word.substr(1), name.substr(0, word.size() - 1));
}

std::string StoredPolicy(const std::string& scope) {
    // A missing key and a value that names no policy both read as Undefined.
    const std::string value = MachineValue("PowerShell", scope + "Policy").value_or("");
    const std::string policy = Canonical(kPolicies, value);
    return policy.empty() ? "Undefined" : policy;
}

uint32_t Unrecognised(const std::string& word) {
    SayError(FmtA("%s : The term '%s' is not recognized as the name of a cmdlet, function, script file, or "
                  "operable program.\r\n",
                  word, word));
    return 1;
}

uint32_t GetExecutionPolicy(const std::vector<std::string>& words) {
    std::string scope;
    // Accepts only -Scope followed by a value; any other word, including a -Scope at the end with
    // nothing after it, is reported as an unrecognised term.
    for (size_t i = 1; i < words.size(); ++i) {
        if (IsParameter(words[i], "Scope", 1) && i + 1 < words.size())
            scope = Canonical(kScopes, words[++i]);
        else
            return Unrecognised(words[i]);
        if (scope.empty()) {
            SayError("Get-ExecutionPolicy : Cannot bind parameter 'Scope': the simulated PC knows the scopes "
                     "CurrentUser and LocalMachine.\r\n");
            return 1;
        }
    }
    std::string policy;
    if (!scope.empty()) {
        policy = StoredPolicy(scope);
    } else {
        // The effective policy: the narrowest scope that sets one, else the Windows default.
        policy = StoredPolicy("CurrentUser");
        if (policy == "Undefined")
            policy = StoredPolicy("LocalMachine");
        if (policy == "Undefined")
            policy = "Restricted";
    }
    // The policy is still worked out, and the exit code stays 0, when the PolicySilent fault hides
    // it.
    if (!MachineFault("PowerShell.PolicySilent"))
        Say(policy + "\r\n");
    return 0;
}

uint32_t SetExecutionPolicy(const std::vector<std::string>& words) {
    // Scope defaults to LocalMachine. The policy comes by -ExecutionPolicy or as the first bare
    // word; a second bare word is unrecognised, and -Force is accepted and ignored.
    std::string policy, scope = "LocalMachine";
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (IsParameter(w, "ExecutionPolicy", 1) && i + 1 < words.size()) {
            policy = words[++i];
        } else if (IsParameter(w, "Scope", 1) && i + 1 < words.size()) {
            scope = Canonical(kScopes, words[++i]);
            if (scope.empty()) {
                SayError("Set-ExecutionPolicy : Cannot bind parameter 'Scope': the simulated PC knows the "
                         "scopes CurrentUser and LocalMachine.\r\n");
                return 1;
            }
        } else if (IsParameter(w, "Force", 1)) {
        } else if (!w.starts_with("-") && policy.empty()) {
            policy = w;
        } else {
            return Unrecognised(w);
        }
    }
    // "Default" takes the scope's own setting away.
    const std::string stored =
        plat::EqualsNoCase(policy, "Default") ? "Undefined" : Canonical(kPolicies, policy);
    // Also reached when no policy was given, since an empty value matches no name; the message
    // then shows empty quotes.
    if (stored.empty()) {
        SayError(FmtA("Set-ExecutionPolicy : Cannot bind parameter 'ExecutionPolicy'. Cannot convert value "
                      "\"%s\" to type \"Microsoft.PowerShell.ExecutionPolicy\".\r\n",
                      policy));
        return 1;
    }
    // The key locked by a group policy or by security software.
    if (MachineFault("PowerShell.PolicyLocked")) {
        // Checked only after the arguments are valid, so a bad value still gets its binding error;
        // the scope decides which hive the message names.
        SayError(
            FmtA("Set-ExecutionPolicy : Access to the registry key '%s\\Software\\Microsoft\\PowerShell\\1\\"
                 "ShellIds\\Microsoft.PowerShell' is denied.\r\n",
                 scope == "CurrentUser" ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE"));
        plat::sim::Journal(FmtA("execution policy (%s) not set: access denied", scope));
        return 1;
    }
    // Writes the scope's Policy key under [PowerShell]: "Set-ExecutionPolicy Default -Scope
    // CurrentUser" stores CurrentUserPolicy=Undefined, which the effective-policy lookup then
    // passes over to LocalMachine. The journal line follows only when the edit succeeds.
    const bool written = plat::sim::EditStateFile(plat::sim::MachineIni(), [&](std::wstring& text) {
        text = plat::ProfileWrite(text, L"PowerShell", plat::Widen(scope + "Policy"), plat::Widen(stored));
        return true;
    });
    if (!written) {
        SayError("Set-ExecutionPolicy : Access to the registry key is denied.\r\n");
        return 1;
    }
    plat::sim::Journal(FmtA("execution policy (%s) set to %s", scope, stored));
    return 0;
}

// ---- The MSPower_DeviceEnable scripts ----

struct DeviceEnable {
    std::wstring section;
    std::string instanceName;
    bool enable = true;
};

// Lists one object per PowerDevice section, skipping those whose Present reads as 0; a missing
// Present or Enable counts as 1, and any nonzero Enable counts as enabled.
std::vector<DeviceEnable> DeviceObjects(const std::wstring& machine) {
    std::vector<DeviceEnable> objects;
    for (const auto& section : plat::ProfileSectionNames(machine)) {
        if (!plat::sim::SectionOfKind(section, L"PowerDevice."))
            continue;
        const auto value = [&](const wchar_t* key) { return plat::ProfileLookup(machine, section, key); };
        if (plat::ProfileParseInt(value(L"Present").value_or(L"1"), 1) == 0)
            continue;
        DeviceEnable d;
        d.section = section;
        const auto instance = value(L"InstanceName");
        // Without a non-empty InstanceName the name is built from HardwareID, a backslash, the
        // section's text after its first dot and "_0": HardwareID=ABC in [PowerDevice.3] gives
        // "ABC\3_0".
        d.instanceName =
            plat::Narrow(instance && !instance->empty() ? *instance
                                                        : value(L"HardwareID").value_or(L"") + L"\\" +
                                                              section.substr(section.find(L'.') + 1) + L"_0");
        d.enable = plat::ProfileParseInt(value(L"Enable").value_or(L"1"), 1) != 0;
        objects.push_back(std::move(d));
    }
    return objects;
}

// What a script asks for, read from its text without regard to layout or letter case.
struct ScriptRequest {
    bool queriesDevices = false; // Get-WmiObject MSPower_DeviceEnable
    std::string filter;          // the text the instance name must contain ("" matches every one)
    bool echo = false;           // prints Enable of each object
    std::optional<bool> put;     // sets Enable and stores it
};

// Removes all whitespace and lowers the rest, so "Get-WmiObject  MSPower_DeviceEnable" becomes
// "get-wmiobjectmspower_deviceenable"; the command matching below runs on this form.
std::string Compact(std::string_view text) {
    std::string out;
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

ScriptRequest ReadScript(const std::string& text) {
    ScriptRequest r;
    const std::string compact = Compact(text);
    r.queriesDevices = compact.find("get-wmiobjectmspower_deviceenable") != std::string::npos ||
                       compact.find("get-wmiobject-classmspower_deviceenable") != std::string::npos;
    // The filter's argument keeps its letter case (.NET's Contains compares exactly).
    const std::string lower = plat::AsciiLower(text);
    // The position is found in the lowered copy and used on the original text. The argument runs
    // from its opening quote to the next quote of the same kind; an unclosed or unquoted argument
    // leaves the filter empty, which matches every object.
    if (const size_t at = lower.find(".instancename.contains("); at != std::string::npos) {
        size_t pos = at + std::string_view(".instancename.contains(").size();
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
        if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
            const size_t close = text.find(text[pos], pos + 1);
            if (close != std::string::npos)
                r.filter = text.substr(pos + 1, close - pos - 1);
        }
    }
    // The loop variable: foreach ($p in $powerMgmt).
    std::string var = "$p";
    // Compacted, "foreach($p in $powerMgmt)" reads "foreach($pin$powermgmt)"; the name starts 8
    // characters in, at the dollar, and ends before "in$", giving "$p". Without a foreach, $p is
    // assumed.
    if (const size_t at = compact.find("foreach($"); at != std::string::npos) {
        const size_t in = compact.find("in$", at);
        if (in != std::string::npos)
            var = compact.substr(at + 8, in - at - 8);
    }
    for (const char* command : {"echo", "write-output", "write-host"})
        r.echo = r.echo || compact.find(command + var + ".enable") != std::string::npos;
    // A Put() call alone sets nothing: put is filled only when the script also assigns $false or
    // $true to Enable, and $false is tried first, so a script holding both asks for false.
    if (compact.find(var + ".psbase.put()") != std::string::npos ||
        compact.find(var + ".put()") != std::string::npos) {
        if (compact.find(var + ".enable=$false") != std::string::npos)
            r.put = false;
        else if (compact.find(var + ".enable=$true") != std::string::npos)
            r.put = true;
    }
    return r;
}

uint32_t RunScript(const std::string& file) {
    const auto bytes = plat::ReadFileBytes(plat::Widen(file));
    // A missing file and a folder both end with PowerShell's no-file code rather than 1.
    if (!bytes || IsFolder(plat::Widen(file))) {
        SayError(
            FmtA("The argument '%s' to the -File parameter does not exist. Provide the path to an existing "
                 "'.ps1' file as an argument to the -File parameter.\r\n",
                 file));
        return kNoScriptFile;
    }
    std::string text = *bytes;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);
    const ScriptRequest request = ReadScript(text);
    // The script must query the devices and then print or store Enable; anything else is refused
    // with exit code 1.
    if (!request.queriesDevices || (!request.echo && !request.put)) {
        SayError(FmtA("%s: the simulated PowerShell does not understand this script\r\n", file));
        return 1;
    }
    const auto matches = [&](const DeviceEnable& d) {
        // A plain case-sensitive substring test on the instance name.
        return d.instanceName.find(request.filter) != std::string::npos;
    };
    if (request.put && MachineFault("PowerShell.PutFails")) {
        // Each object's Put() throws; the script goes on to its end, so PowerShell ends with 0.
        for (const auto& d : DeviceObjects(plat::sim::MachineText()))
            if (matches(d)) {
                SayError("Exception calling \"Put\" with \"0\" argument(s): \"Generic failure \"\r\n"
                         "    + CategoryInfo          : NotSpecified: (:) [], MethodInvocationException\r\n"
                         "    + FullyQualifiedErrorId : ManagementException\r\n");
                plat::sim::Journal(FmtA("MSPower_DeviceEnable %s: Put failed, Enable stays %s",
                                        d.instanceName, d.enable ? "True" : "False"));
            }
    } else if (request.put) {
        std::vector<std::string> written;
        // Edits only the matching present devices, and the edit reports no change when none
        // matched; journal lines follow the edit, one per instance whose Enable was written.
        plat::sim::EditStateFile(plat::sim::MachineIni(), [&](std::wstring& text) {
            for (const auto& d : DeviceObjects(text))
                if (matches(d)) {
                    text = plat::ProfileWrite(text, d.section, L"Enable", *request.put ? L"1" : L"0");
                    written.push_back(d.instanceName);
                }
            return !written.empty();
        });
        for (const auto& instance : written)
            plat::sim::Journal(
                FmtA("MSPower_DeviceEnable %s: Enable=%s", instance, *request.put ? "True" : "False"));
    }
    // The echo rereads the machine text, so after a stored Put it prints the new value and after
    // the PutFails fault the unchanged one, one line per matching object.
    if (request.echo)
        for (const auto& d : DeviceObjects(plat::sim::MachineText()))
            if (matches(d))
                Say(d.enable ? "True\r\n" : "False\r\n");
    // Reaching here gives 0 even when no object matched or every Put failed.
    return 0;
}

} // namespace

uint32_t PowerShellMain(const std::vector<std::string>& args) {
    // The Silent fault is read first, so every later message, argument errors included, follows
    // it.
    silent = MachineFault("PowerShell.Silent");
    if (const auto hang = MachineValue("Faults", "PowerShell.Hang")) {
        // The hang value is read as a decimal number of seconds: "2.5" sleeps 2500 milliseconds,
        // while 0, a negative or an unreadable value does not sleep.
        const double seconds = std::strtod(hang->c_str(), nullptr);
        if (seconds > 0)
            plat::SleepMs(static_cast<uint32_t>(seconds * 1000.0));
    }

    // The program's own switches, then a script file or a command.
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (IsParameter(a, "NoProfile", 3) || IsParameter(a, "NoLogo", 3) ||
            IsParameter(a, "NonInteractive", 3))
            continue;
        // These two switches consume the word after them; as the last argument they fall through
        // and end up reported as an unrecognised command.
        if ((IsParameter(a, "ExecutionPolicy", 2) || IsParameter(a, "WindowStyle", 1)) &&
            i + 1 < args.size()) {
            ++i;
            continue;
        }
        if (IsParameter(a, "File", 1)) {
            if (i + 1 >= args.size()) {
                SayError("Missing argument in parameter list.\r\n");
                return kNoScriptFile;
            }
            // -File runs the script at once, so any words after the script path are not read.
            return RunScript(args[i + 1]);
        }
        // -Command only steps past itself; the first word that is not a known switch also ends the
        // loop, so a bare command without -Command works the same.
        if (IsParameter(a, "Command", 1))
            ++i;
        break;
    }
    // For "-NoProfile -Command Get-ExecutionPolicy -Scope CurrentUser" the words are the last
    // three, with the cmdlet name at index 0 as the cmdlet functions expect.
    const std::vector<std::string> words(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    if (words.empty()) {
        SayError("The simulated PowerShell has no interactive prompt: give a command or -File.\r\n");
        return 1;
    }
    if (plat::EqualsNoCase(words[0], "Get-ExecutionPolicy"))
        return GetExecutionPolicy(words);
    if (plat::EqualsNoCase(words[0], "Set-ExecutionPolicy"))
        return SetExecutionPolicy(words);
    return Unrecognised(words[0]);
}

} // namespace zsim::system
