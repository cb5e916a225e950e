/*
 * Runs the tool that updates each dock component, one function per component. Each function resets
 * the window's progress bar, switches into the component's tool folder and judges success by the
 * tool's return code; Audio and the DP hub also check the tool's log file. Around the tools the
 * functions switch dock and PC devices off and on, and some retry: the DP hub with a power cycle
 * between runs, the MCU with a USB hub update on one failure code. RegisterUpdateLink hands the
 * USB hub and Thunderbolt/PD updaters to the shared update link.
 */
#include "update/component_updaters.h"

#include "devices/device_control.h"
#include "log/debug_log.h"
#include "log/window_link.h"
#include "mcu/filter_driver.h"
#include "mcu/mcu_commands.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "shared/config.h"
#include "shared/dock_versions.h"
#include "shared/exit_codes.h"
#include "shared/run_options.h"
#include "shared/update_link.h"
#include "tools/exec_and_wait.h"
#include "tools/tool_files.h"
#include "tools/tool_folder.h"
#include "tools/waits.h"

namespace {

void LogReturnCode(uint16_t code) {
    DebugLog(Fmt(L"Return code=%1!d!", code));
}

constexpr int kDpHubRetries = 3;
constexpr int kMcuAttempts = 3;

} // namespace

bool UpdateAudio() {
    SetProgressInWindow(0);
    ShowOrLog(L"Updating Audio firmware...");
    if (!SetToolFolder(L"\\Audio"))
        return false;
    const uint16_t code =
        ExecAndWait(L"FWUpdate.exe /s /force", ReadConfigInt(cfg::UpdateWaitTime_Audio), true);
    LogReturnCode(code);
    if (code != 0)
        return false;
    // Gives the tool's log up to five seconds to be opened. Success then also needs the log's
    // UPDATE_STATUS to be SUCCESS, besides the zero return code.
    WaitForFile(L"FWUpdate.log", 5);
    if (ReadLogValue(L"UPDATE_STATUS", L"FWUpdate.log") != L"SUCCESS")
        return false;
    ShowAndLog(L"Audio update success.");
    return true;
}

bool UpdateDpHub() {
    SetProgressInWindow(0);
    ShowOrLog(L"Updating DP hub firmware...");
    // retries counts failed runs, so the tool runs at most four times. For example, the fourth
    // failure makes it 4 > 3 and the function gives up. PowerCycling_DpAudioByP63 runs between
    // runs.
    for (int retries = 0;;) {
        SetLpCtl(true);
        const std::wstring image = ReadConfigString(cfg::DpHubFWFile);
        if (!SetToolFolder(L"\\DP_HUB"))
            return false;
        const uint16_t code = ExecAndWait(L"VmmUpdater.exe -s2 -u -fr " + image, 20, true);
        LogReturnCode(code);
        WaitForFile(L"update.log", 5);
        // A zero from FileHasLine counts as the result line being found.
        const bool found = FileHasLine("update.log", "Update result: 0") == 0;
        if (code == 0 && found) {
            ShowAndLog(L"DP_HUB update success.");
            return true;
        }
        ++retries;
        ShowAndLog(Fmt(L"DP_Hub update fail, retry=%d", retries));
        if (retries > kDpHubRetries) {
            ShowAndLog(L"update DP fail!");
            return false;
        }
        PowerCycling_DpAudioByP63();
    }
}

bool UpdateUsbHub() {
    SetProgressInWindow(0);
    // With neither hub flagged, success is reported without running the tool and without touching
    // the filter driver or the LAN.
    if (!DockVersions.updateRequired[UsbHub1] && !DockVersions.updateRequired[UsbHub2]) {
        DebugLog(L"Skip USB firmware update.");
        ShowAndLog(L"USB_Hub update success.");
        return true;
    }
    InstallFilterDriverU3();
    LanEnable(false);
    ShowOrLog(L"Updating USB hub firmware...");
    if (!SetToolFolder(L"\\USB_HUB3"))
        return false;
    const int waitTime = ReadConfigInt(cfg::UpdateWaitTime_UsbHub);
    DebugLog(Fmt(L"Updating USB hub firmware...%d seconds waitting", waitTime));
    const uint16_t code = ExecAndWait(L"HUBIspTool.exe /DUD", waitTime, true);
    LogReturnCode(code);
    if (code != 0)
        return false;
    ShowAndLog(L"USB_Hub update success.");
    return true;
}

bool UpdateTbtPd() {
    SetProgressInWindow(0);
    uint16_t code = 0;
    // When the update is skipped, code stays zero, so the function still reports success. Every
    // path waits thirty seconds and calls XhciEnable(true), even when the folder could not be set.
    if ((DockVersions.updateRequired[Tbt] || DockVersions.updateRequired[Pd1]) &&
        !DockVersions.tbtNvmReadFailed) {
        LanEnable(false);
        XhciEnable(false);
        ShowOrLog(L"Updating Thunderbolt controller & PD firmware...");
        if (SetToolFolder(DockVersions.dchDriver ? L"\\TBT\\TBT_WHL" : L"\\TBT")) {
            DebugLog(L"DeviceFWUTool.exe /q");
            code = ExecAndWait(L"DeviceFWUTool.exe /q", 200, true);
            LogReturnCode(code);
        } else {
            code = kToolStartFailed; // the controller is switched on again all the same
        }
    } else {
        DebugLog(L"Skip TBT firmware update.");
    }
    WaitSeconds(30, true);
    const bool result = code == 0;
    if (result)
        ShowAndLog(L"TBT update success.");
    XhciEnable(true);
    return result;
}

bool UpdateMcu() {
    SetProgressInWindow(0);
    if (!SetToolFolder(L"\\MCU2"))
        return false;
    DebugLog(L"Pull down BC_CTL...");
    ExeVIA(mcu::kPullDownBcCtl);
    plat::SleepMs(1000);
    ShowOrLog(L"MCU firmware updating...");
    // Up to three programming attempts. Result 5 runs the USB hub update before the next attempt,
    // and a HubRunCount over kMaxHubRuns ends the attempts at once.
    for (int attempt = 0; attempt < kMcuAttempts; ++attempt) {
        const uint8_t r = ExeVIA(mcu::kProgram);
        if (r == 0) {
            ShowAndLog(L"MCU update success, do power cycling automatically");
            WaitSeconds(40, true);
            // Both flags are cleared only after the forty-second wait for the power cycle that the
            // success line announces.
            LpCtlOn = false;
            U2FilterConfirmed = false;
            return true;
        }
        if (r == 5) {
            DebugLog(L"MCU ret=5, try to update USB_HUB");
            UpdateUsbHub();
        }
        if (HubRunCount > kMaxHubRuns) {
            DebugLog(L"MCU update timout, maybe dock lost!");
            return false;
        }
        DebugLog(L"update MCU fail, retry again!");
    }
    return false;
}

void RegisterUpdateLink() {
    SetUpdateLink(UpdateLink{UpdateUsbHub, UpdateTbtPd});
}
