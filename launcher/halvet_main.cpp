// Halvet: runs the hub programming tool of the current folder, hidden unless told otherwise, and
// hands its exit code on, optionally recording it in ReturnCode.log.
#include "launcher/misc_settings.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/process.h"
#include "platform/spawn.h"

#include <cstdint>

namespace {

// The system's own code for a tool that could not be started: a script must not read it as success.
constexpr uint32_t kToolStartFailed = 0x1002;

uint32_t RunIspTool(int hideWindows) {
    plat::Process tool;
    uint32_t error = 0;
    if (!plat::ShellOpen(L"HUBIspTool.exe", L"/U", hideWindows != 0, tool, error))
        return kToolStartFailed;
    // The shell may report success without a process to wait for (it handed the start on): that is
    // a tool this program cannot wait for, and waiting on nothing would never end.
    if (!tool.IsValid())
        return kToolStartFailed;
    while (!tool.Wait(60000)) {
    }
    return tool.ExitCode();
}

// Formats into 200 bytes at most, as the line was always meant to fit, and appends it as text.
template <typename... Args> void WriteReturnLog(const char* format, const Args&... args) {
    std::string line = FmtA(format, args...);
    if (line.size() > 199)
        line.resize(199);
    std::string text;
    for (char ch : line) {
        if (ch == '\n')
            text += '\r';
        text += ch;
    }
    plat::AppendFileBytes(L"ReturnCode.log", text);
}

int HalvetMain(int, wchar_t**) {
    MiscSettings settings;
    ReadMiscSettings(settings);
    const uint32_t code = RunIspTool(settings.hideWindows);
    if (settings.returnLog != 0) {
        plat::File::Create(L"ReturnCode.log");
        WriteReturnLog("FW Upgrade, ErrorCode: %d\n", static_cast<int32_t>(code));
    }
    plat::ExitProcess(code);
}

} // namespace

int main(int argc, char** argv) {
    return plat::RunWideMain(argc, argv, HalvetMain);
}
