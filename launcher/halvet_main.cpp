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
    if (!plat::StartProcess(L"HUBIspTool.exe /U", plat::Output::Inherit, hideWindows != 0, tool, error))
        return kToolStartFailed;
    while (!tool.Wait(60000)) {
    }
    return tool.ExitCode();
}

void WriteReturnLog(uint32_t code) {
    std::string line = FmtA("FW Upgrade, ErrorCode: %d\r\n", static_cast<int32_t>(code));
    if (line.size() > 199)
        line.resize(199);
    plat::AppendFileBytes(L"ReturnCode.log", line);
}

int HalvetMain(int, wchar_t**) {
    MiscSettings settings;
    ReadMiscSettings(settings);
    const uint32_t code = RunIspTool(settings.hideWindows);
    if (settings.returnLog != 0) {
        plat::File::Create(L"ReturnCode.log");
        WriteReturnLog(code);
    }
    plat::ExitProcess(code, 8);
}

} // namespace

int main(int argc, char** argv) {
    return plat::RunWideMain(argc, argv, HalvetMain);
}
