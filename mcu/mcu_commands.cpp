/*
 * Sends numbered commands to the dock's microcontroller by running hub ISP tools from \MCU2.
 * ExeVIA looks the command up in a fixed table, checks that the USB2 filter driver works, and runs
 * the tool up to five times until it exits 0. DockReset, PowerCycling_DpAudioByP63 and SetLpCtl
 * build on it, and LpCtlOn records the LP_CTL state last sent.
 */
#include "mcu/mcu_commands.h"

#include "log/debug_log.h"
#include "mcu/filter_driver.h"
#include "platform/format.h"
#include "shared/config.h"
#include "shared/exit_codes.h"
#include "shared/run_options.h"
#include "tools/exec_and_wait.h"
#include "tools/tool_folder.h"
#include "tools/waits.h"

bool LpCtlOn = false;

namespace {

struct CommandLine {
    McuCommand cmd;
    const wchar_t* line;
};

// The command ids are not the tool's arguments. kLpCtlOff (42) writes register 41 with 0, and
// kDpAudioPowerOn (49) writes 48 with 1.
constexpr CommandLine kCommandLines[] = {
    {mcu::kProgram, L"HUBIspTool_NEW_RUN_ONLY2_Silent.exe"},
    {mcu::kReadVersions, L"HUBIspTool_NEW_RSVREAD_ONLY2_Silent.exe 40"},
    {mcu::kLpCtlOn, L"HUBIspTool_NEW_RSVWRITE_ONLY2_Silent.exe 41 1"},
    {mcu::kLpCtlOff, L"HUBIspTool_NEW_RSVWRITE_ONLY2_Silent.exe 41 0"},
    {mcu::kResetDock, L"HUBIspTool_NEW_RSVWRITE_ONLY2_Silent.exe 43 1"},
    {mcu::kPullDownBcCtl, L"HUBIspTool_NEW_RSVWRITE_ONLY2_Silent.exe 47 0"},
    {mcu::kDpAudioPowerOff, L"HUBIspTool_NEW_RSVWRITE_ONLY2_Silent.exe 48 0"},
    {mcu::kDpAudioPowerOn, L"HUBIspTool_NEW_RSVWRITE_ONLY2_Silent.exe 48 1"},
};

const wchar_t* CommandLineOf(McuCommand cmd) {
    for (const CommandLine& entry : kCommandLines)
        if (entry.cmd == cmd)
            return entry.line;
    return nullptr;
}

constexpr int kAttempts = 5;

} // namespace

uint8_t ExeVIA(McuCommand cmd) {
    DebugLog(Fmt(L"---- - ExeVIA %d---- - ", cmd));
    const wchar_t* commandLine = CommandLineOf(cmd);
    if (commandLine == nullptr) {
        // Nothing may be sent to the dock that the tools were never meant to run.
        DebugLog(Fmt(L"ExeVIA %d: unknown MCU command, nothing sent", cmd));
        return 1;
    }
    if (!SetToolFolder(L"\\MCU2"))
        return 1;
    uint8_t result = 1;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // An attempt whose filter check fails is used up without running the tool, and result
        // keeps its earlier value.
        if (!CheckU2FilterDriverReady())
            continue;
        const bool programming = cmd == mcu::kProgram;
        const uint16_t code = ExecAndWait(commandLine, programming ? 30 : 3, programming);
        DebugLog(Fmt(L"|     ExeVIA %d=%d", cmd, code));
        // Only the low byte is kept, e.g. an exit code of 0x1002 becomes 2.
        result = static_cast<uint8_t>(code & 0xFF);
        if (code == 0)
            break;
    }
    DebugLog(L"------------end of ExeVIA----------");
    return result;
}

uint16_t DockReset() {
    if (!SetToolFolder(L"\\MCU2"))
        return kGeneralFailure; // no reset was sent
    const uint8_t r = ExeVIA(mcu::kResetDock);
    // A failed reset counts as a lost dock only once HubRunCount exceeds kMaxHubRuns; otherwise
    // the 30-second wait still follows.
    if (r != 0 && HubRunCount > kMaxHubRuns) {
        DebugLog(L"RESET dock timout, maybe dock lost!");
        return kGeneralFailure;
    }
    WaitSeconds(30, true);
    return RunOptions.checkResult != 0 ? 1 : 0;
}

void PowerCycling_DpAudioByP63() {
    DebugLog(L"Power Cycling DP_HUB by (cmd=48, P6.3)");
    ExeVIA(mcu::kDpAudioPowerOff);
    WaitSeconds(10, false);
    ExeVIA(mcu::kDpAudioPowerOn);
    WaitSeconds(10, false);
}

void SetLpCtl(bool on) {
    if (ReadConfigInt(cfg::Enable_LP_CTL) != 1)
        return;
    if (!SetToolFolder(L"\\MCU2"))
        return;
    // This line is logged whichever way the switch goes, and the 2-second wait follows even when
    // no command was sent.
    DebugLog(L"Turn on LP_CTL for DP hub firmware access...");
    if (on && !LpCtlOn) {
        ExeVIA(mcu::kLpCtlOn);
        LpCtlOn = true;
    } else if (!on && LpCtlOn) {
        ExeVIA(mcu::kLpCtlOff);
        LpCtlOn = false;
    }
    WaitSeconds(2, false);
}
