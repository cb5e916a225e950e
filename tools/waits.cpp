#include "tools/waits.h"

#include "log/debug_log.h"
#include "log/window_link.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/spawn.h"
#include "shared/run_options.h"

// Blocks instead of polling: a waiting updater must not keep a processor core busy for minutes.
void WaitOneSecond(plat::Process* tool) {
    const uint32_t noted = plat::GetTickCount();
    bool toolRunning = tool != nullptr;
    for (;;) {
        const uint32_t elapsed = plat::GetTickCount() - noted;
        if (elapsed > 1000)
            return;
        const uint32_t remaining = 1001 - elapsed;
        switch (plat::WaitForProcessOrMessage(toolRunning ? tool : nullptr, remaining)) {
        case plat::WaitResult::Message:
            // Through the window when there is one, so that its Escape key is not lost to a plain
            // dispatch while a tool runs.
            if (WindowLink* window = GetWindowLink())
                window->PumpMessages();
            else
                plat::DispatchPendingMessages();
            break;
        case plat::WaitResult::ProcessEnded:
            // A tool that ended with 259 still reads as running: it must not make the loop spin.
            if (tool == nullptr || tool->ExitCode() != plat::kStillActive)
                return;
            toolRunning = false;
            break;
        case plat::WaitResult::Timeout:
            break;
        }
    }
}

void WaitSeconds(int seconds, bool showProgress) {
    const bool withProgress = RunOptions.gui && showProgress;
    const std::wstring message = Fmt(L"Wait %d seconds", seconds);
    if (withProgress)
        ShowAndLog(message);
    else
        DebugLog(message);
    const double step = seconds > 0 ? static_cast<double>(100 / seconds) : 0.0;
    for (int i = 0; i < seconds; ++i) {
        if (withProgress)
            SetProgress(static_cast<int>(i * step));
        WaitOneSecond(nullptr);
    }
}

bool WaitForFile(const std::wstring& fileName, int seconds) {
    DebugLog(Fmt(L"check %s file existence", fileName));
    for (int i = 0; i < 5 * seconds; ++i) {
        plat::File file = plat::File::OpenRead(fileName, plat::Share::None);
        if (file.IsOpen()) {
            DebugLog(Fmt(L"%s be genarated", fileName));
            return true;
        }
        DebugLog(Fmt(L"%s not exist, retry=%d", fileName, i));
        plat::SleepMs(200);
    }
    return false;
}
