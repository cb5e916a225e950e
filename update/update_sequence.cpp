/*
 * Runs the firmware update of the dock's components in a fixed order: audio, DP hub, USB hub,
 * Thunderbolt/PD, then MCU. Each component is a constant Step that pairs its updater with its
 * DockVersions slot, failure code and message texts. A Sequence walks these Steps and collects the
 * OR of the failure codes and whether every step that ran succeeded. OnBnClickedStart follows the
 * plan the version check leaves in DockVersions.updateRequired: it prepares the PC (battery check,
 * sleep hold, LAN off, RTD3 disabled), runs the steps, then turns LAN back on, releases sleep and
 * may offer a restart.
 */
#include "update/update_sequence.h"

#include "devices/device_control.h"
#include "devices/tbt_host.h"
#include "guard/battery_check.h"
#include "guard/power_guard.h"
#include "guard/sleep_guard.h"
#include "log/confirm.h"
#include "log/debug_log.h"
#include "log/window_link.h"
#include "mcu/filter_driver.h"
#include "mcu/mcu_commands.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/spawn.h"
#include "shared/dock_versions.h"
#include "shared/exit_codes.h"
#include "shared/program_paths.h"
#include "shared/run_options.h"
#include "tools/system_programs.h"
#include "tools/temp_files.h"
#include "update/component_updaters.h"
#include "versions/version_readers.h"

namespace {

// One component's entry: the updater to call, the DockVersions slot whose current and package
// texts fill the messages, the bit ORed into the result on failure, and a text for each output
// mode. Quick texts take the package version; window and console texts take the current version
// first.
struct Step {
    bool (*updater)();
    Component key;
    uint16_t failureCode;
    const wchar_t* quickAnnounce;
    const wchar_t* windowAnnounce;
    const wchar_t* consoleAnnounce;
    // Shown or logged with the current version when the step does not run.
    const wchar_t* skipLine;
    const char* consoleFailure; // nullptr: none
    // Logged on failure; for Audio, and for Thunderbolt in window mode, it is shown as well.
    const wchar_t* failureLine;
};

const Step kAudio = {UpdateAudio,
                     Audio,
                     kAudioFailure,
                     L"Force update Audio to %10s [",
                     L"Audio FW version   = %10s [Upgrading to %10s]",
                     L"Audio FW version   = %10s [Upgrading to %10s",
                     L"Audio Firmware version = %10s\n",
                     "Update Audio fail!\n",
                     L"Update Audio fail"};
const Step kDpHub = {UpdateDpHub,
                     DpHub,
                     kDpHubFailure,
                     L"Force update DP to %10s [",
                     L"DP Hub FW version  = %10s [Upgrading to %10s]",
                     L"DP Hub FW version  = %10s [Upgrading to %10s",
                     L"DP Hub FW version  = %10s\n",
                     "Update DP fail!\n",
                     L"Update DP fail"};
// Messages use UsbHub1's texts, though the step runs when either hub is flagged.
const Step kUsbHub = {UpdateUsbHub,
                      UsbHub1,
                      kUsbHubFailure,
                      L"Force update USB hub to %10s [",
                      L"USB Hub FW version = %10s [Upgrading to %10s]",
                      L"USB Hub FW version = %10s [Upgrading to %10s",
                      L"USB Hub FW version = %10s\n",
                      "Update USB hub fail!\n",
                      L"Update USB hub fail"};
const Step kTbt = {UpdateTbtPd,
                   Tbt,
                   kTbtFailure,
                   L"Force update TBT to %10s [",
                   L"TBT NVM version    = %10s [Upgrading to %10s]",
                   L"TBT NVM version    = %10s [Upgrading to %10s",
                   L"TBT NVM version    = %10s\n",
                   nullptr,
                   L"Update TBT fail!\n"};
const Step kMcu = {UpdateMcu,
                   Mcu,
                   kMcuPdFailure,
                   L"Force update MCU to %10s [",
                   L"MCU FW version     = %10s [Upgrading to %10s]",
                   L"MCU FW version     = %10s [Upgrading to %10s",
                   L"MCU Firmware version = %10s\n",
                   "Update MCU fail!\n",
                   L"Update MCU fail"};

// Holds the outcome across the steps run on it; one instance is made per update run.
class Sequence {
  public:
    // OR of the failed steps' codes, e.g. Audio (0x8001) and DP hub (0x8004) failing gives 0x8005.
    uint16_t failures = 0;
    bool allSucceeded = true;

    // condition: whether the step runs; skipLineWanted: whether a skipped step says so.
    void Run(const Step& step, bool condition, bool skipLineWanted) {
        const std::wstring& current = DockVersions.currentText[step.key];
        const std::wstring& package = DockVersions.packageText[step.key];
        // A step that does not run leaves failures and allSucceeded untouched, so a skipped step
        // counts as a success.
        if (!condition) {
            if (skipLineWanted)
                ShowOrLog(Fmt(step.skipLine, current));
            return;
        }
        // Console announcements end with an open bracket that the "]" written after the updater
        // closes; the window line is complete already.
        if (!RunOptions.silent) {
            if (RunOptions.mode == RunMode::QuickUpdate)
                plat::ConsoleWrite(Fmt(step.quickAnnounce, package));
            else if (RunOptions.gui)
                AppendWindowLine(Fmt(step.windowAnnounce, current, package));
            else
                plat::ConsoleWrite(Fmt(step.consoleAnnounce, current, package));
        }
        // The updater's return value alone decides failure; a false return also clears
        // allSucceeded, which blocks the dock reset after the steps.
        if (!step.updater()) {
            allSucceeded = false;
            if (step.consoleFailure)
                plat::ConsoleWriteA(step.consoleFailure);
            if (step.key == Audio || (step.key == Tbt && RunOptions.gui))
                ShowAndLog(step.failureLine);
            else
                DebugLog(step.failureLine);
            failures |= step.failureCode;
        }
        if (!RunOptions.silent && !RunOptions.gui)
            plat::ConsoleWrite(L"]\n");
    }
};

// Splits elapsed seconds into minutes and seconds, e.g. 125 gives 02 minutes and 05 seconds.
std::wstring ElapsedText(int64_t seconds) {
    return Fmt(L"Total took time: %02d minutes and %02d seconds", (seconds / 60) % 60, seconds % 60);
}

} // namespace

void DisableRTD3() {
    ShowAndLog(L"Disable RTD3");
    MakeTempFile();
    FindDevicePowerHardwareId(L"Thunderbolt(TM) Controller");
    ApplyPowerSettingsGuard();
}

uint16_t OnBnClickedStart() {
    // Before anything changes: a battery that runs out half-way would leave the firmware half written.
    if (!BatteryAllowsUpdate())
        return kGeneralFailure;
    HoldOffSleep();
    Sequence sequence;
    // LAN is switched off here and again after the USB hub and Thunderbolt steps, and only turned
    // back on at the end.
    LanEnable(false);
    const int64_t start = plat::LocalSeconds();
    const std::wstring dashes(55, L'-');
    DebugLog(dashes);
    ShowAndLog(
        plat::FormatLocalTime(plat::GetLocalTime(), L"--- Update firmware start at %Y/%m/%d, %H:%M:%S ---"));
    DebugLog(dashes);
    DisableRTD3();

    const auto& required = DockVersions.updateRequired;
    sequence.Run(kAudio, required[Audio], true);
    sequence.Run(kDpHub, required[DpHub], true);
    sequence.Run(kUsbHub, required[UsbHub1] || required[UsbHub2], true);
    LanEnable(false);
    // Thunderbolt and PD share one updater and run only with the Titan Ridge host; without it no
    // skip line is shown either, since skipLineWanted follows the same flag.
    sequence.Run(kTbt, (required[Tbt] || required[Pd1]) && DockVersions.titanRidgeHost,
                 DockVersions.titanRidgeHost);
    LanEnable(false);
    U2FilterConfirmed = false;
    sequence.Run(kMcu, required[Mcu], true);

    // The reset happens only when every step that ran succeeded, the MCU was not flagged, and
    // Thunderbolt or PD was, on a Titan Ridge host; with TBT and MCU both flagged there is no
    // reset here.
    if (sequence.allSucceeded && !required[Mcu] && (required[Pd1] || required[Tbt]) &&
        DockVersions.titanRidgeHost) {
        ShowAndLog(L"\n\rPower cycling dock by reset PD, please wait 80 seconds....\n\r");
        DockReset();
        LpCtlOn = false;
        U2FilterConfirmed = false;
    }
    plat::SetCurrentDir(ProgramPaths.programFolder);
    ShowOrLog(L"Firmware update completed!");
    ShowOrLog(ElapsedText(plat::LocalSeconds() - start));
    if (sequence.failures != 0) {
        if (RunOptions.gui)
            ShowAndLog(L"Some component update failure!");
        else
            DebugLog(L"Some component update failure!!");
    }
    LanEnable(true);
    // The dock is done with; a question nobody answers must not keep the PC awake.
    ReleaseSleepHold();
    SetProgressInWindow(0);
    // Silent runs never ask; otherwise a yes starts shutdown.exe -r -t 5, which asks Windows to
    // restart after 5 seconds.
    if (!RunOptions.silent &&
        ConfirmProceed("Would you like to restart Windows to make new dock firmware effective?")) {
        plat::Process shutdown;
        uint32_t error = 0;
        plat::StartProcess(SystemCommand(L"shutdown.exe", L"-r -t 5"), plat::Output::Inherit, false, shutdown,
                           error);
    }
    return sequence.failures;
}
