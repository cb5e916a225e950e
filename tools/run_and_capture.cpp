#include "tools/run_and_capture.h"

#include "platform/spawn.h"
#include "platform/text.h"

std::wstring RunAndCapture(const std::wstring& commandLine) {
    if (commandLine.size() > kMaxCaptureCommandChars)
        return L"";
    plat::Process process;
    uint32_t error = 0;
    if (!plat::StartProcess(commandLine, plat::Output::Capture, true, process, error))
        return L"";
    // The whole output is converted at once, so that no character is split between two reads.
    std::string bytes;
    char chunk[2048];
    for (long n; (n = process.ReadOutput(chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, static_cast<size_t>(n));
    process.ExitCode();
    process.Terminate(300);
    return plat::Widen(bytes);
}
