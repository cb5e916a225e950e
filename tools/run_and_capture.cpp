#include "tools/run_and_capture.h"

#include "platform/clock.h"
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
    // A command that never finishes must not hang the update with USB suspend switched off, so
    // the reading ends at the limit and the process is ended with what it printed so far.
    std::string bytes;
    char chunk[2048];
    const uint32_t started = plat::GetTickCount();
    for (;;) {
        const uint32_t elapsed = plat::GetTickCount() - started;
        if (elapsed >= kCaptureLimitMs)
            break;
        const long n = process.ReadOutputFor(chunk, sizeof chunk, kCaptureLimitMs - elapsed);
        if (n <= 0)
            break;
        bytes.append(chunk, static_cast<size_t>(n));
    }
    process.ExitCode();
    process.Terminate(300);
    return plat::Widen(bytes);
}
