/*
 * Starts an outside tool with its output inherited and polls its exit code once a second, for at
 * most twenty times its expected seconds, framing each step in the debug log. Hub tools then have
 * DEBUG.LOG copied to a numbered file and their runs counted process-wide. The low 16 bits of the
 * last code read are returned.
 */
#include "tools/exec_and_wait.h"

#include "log/debug_log.h"
#include "log/window_link.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/spawn.h"
#include "shared/exit_codes.h"
#include "shared/run_options.h"
#include "tools/hub_tool.h"
#include "tools/waits.h"

int32_t HubRunCount = 0;
uint32_t DebugLogCopyCount = 0;

namespace {

void ShowProgressStep(int iteration, double step, bool showProgress) {
    if (RunOptions.silent)
        return;
    if (RunOptions.gui) {
        if (showProgress)
            SetProgress(static_cast<int>(iteration * step));
    } else if (RunOptions.mode != RunMode::Window && iteration % 30 == 0) {
        plat::ConsoleWriteA(".");
    }
}

} // namespace

uint16_t ExecAndWait(const std::wstring& commandLine, int32_t expectedSeconds, bool showProgress) {
    // Zero or negative waits become one second, which keeps the step below finite and the limit at
    // 20.
    if (expectedSeconds < 1)
        expectedSeconds = 1;
    DebugLog(L"\n");
    DebugLog(Fmt(L"|---- %s -------------|", commandLine));

    uint32_t code = plat::kStillActive;
    int iteration = 0;
    {
        plat::Process process;
        uint32_t error = 0;
        if (!plat::StartProcess(commandLine, plat::Output::Inherit, true, process, error)) {
            DebugLog(Fmt(L"|     (%s) CreateProcess fail, ret=0x%xh", commandLine, error));
            return kToolStartFailed;
        }
        DebugLog(Fmt(L"|     CreateProcess success, ProcessID=%d", process.Id()));

        // Percent per iteration: 50 expected seconds give a step of 2, so iteration 25 shows 50.
        const double step = 100.0 / expectedSeconds;
        // A wait time from config.ini can be large: the limit must not overflow.
        const int64_t limit = 20LL * expectedSeconds;
        for (; iteration < limit; ++iteration) {
            process.Wait(1);
            code = process.ExitCode();
            DebugLog(Fmt(L"|     state=0x%04x", code));
            if (code != plat::kStillActive) {
                DebugLog(Fmt(L"|     RetCode= %d", code));
                break;
            }
            ShowProgressStep(iteration, step, showProgress);
            WaitOneSecond(&process);
        }
        DebugLog(Fmt(L"|     Used %d seconds", iteration));
    } // the handles go; a tool still running is left to run

    // The count rises after the copy, so the run past kMaxHubRuns still leaves its numbered copy
    // before kHubRunLimitReached is returned.
    if (IsHubTool(commandLine)) {
        const std::wstring copy = Fmt(L"DEBUG_%u.LOG", DebugLogCopyCount);
        plat::CopyFileReplace(L"DEBUG.LOG", copy);
        ++DebugLogCopyCount;
        DebugLog(Fmt(L"|     generate %s", copy));
        ++HubRunCount;
        if (HubRunCount > kMaxHubRuns)
            return kHubRunLimitReached;
    }
    // A tool still running at the limit leaves code at the still-active value; an exit code of
    // 0x00010002 returns 2.
    const auto result = static_cast<uint16_t>(code & 0xFFFF);
    DebugLog(Fmt(L"|     ExecAndWait(%s),ret=%d", commandLine, result));
    DebugLog(L"|---------------------------------------------------|\n");
    return result;
}
