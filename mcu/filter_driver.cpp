/*
 * Installs and checks the dock hubs' filter drivers through the hub ISP tools. Each step switches
 * the tool folder and runs a tool, then reads its answer: the speed check's exit code in \MCU2, or
 * ReturnCode.txt in \MCU3. CheckU2FilterDriverReady tries the speed check and falls back to
 * InstallFilterDriverU2, which installs, reloads the driver and checks again. U2FilterConfirmed
 * and U3FilterInstallDone let later calls in the same process skip work already done.
 */
#include "mcu/filter_driver.h"

#include "devices/device_control.h"
#include "log/debug_log.h"
#include "log/window_link.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "shared/config.h"
#include "shared/dock_versions.h"
#include "shared/run_options.h"
#include "shared/update_link.h"
#include "tools/exec_and_wait.h"
#include "tools/tool_folder.h"
#include "tools/waits.h"

bool U2FilterConfirmed = false;
bool U3FilterInstallDone = false;

namespace {

constexpr const wchar_t* kSpeedCheck = L"HUBIspTool_NEW_CheckHubSpeed2_Silent.exe";
constexpr int kU2Passes = 5;
constexpr int kU3Passes = 4;

// Installs the filter driver from a hub folder; false when the tool left no DEBUG.LOG.
bool RunAddFilterDriver(const std::wstring& hubFolder, int expectedSeconds) {
    if (!SetToolFolder(hubFolder))
        return false;
    // The old log is deleted first, so a DEBUG.LOG found afterwards comes from this run of the
    // tool.
    plat::DeleteFileAt(L"debug.log");
    ExecAndWait(L"HUBIspTool.exe /AFD", expectedSeconds, true);
    if (!WaitForFile(L"DEBUG.LOG", 5)) {
        DebugLog(L"can't found DEBUG.LOG, install filter driver fail");
        return false;
    }
    return true;
}

} // namespace

bool CheckU2FilterDriverReady() {
    DebugLog(L"check U2 filter driver");
    if (U2FilterConfirmed)
        return true;
    DebugLog(L"----CheckU2FilterDriverReady()---- - ");
    // Makes up to five speed checks, each followed by a full InstallFilterDriverU2 of up to five
    // passes of its own; a failed folder switch or install ends the check at once.
    for (int pass = 0; pass < kU2Passes; ++pass) {
        DebugLog(L"| checkHubSpeed");
        if (!SetToolFolder(L"\\MCU2"))
            return false;
        if (ExecAndWait(kSpeedCheck, 30, false) == kHubSpeedU2FilterWorks) {
            DebugLog(L"     HubSpeed=2, means hub2 filter driver works good, continue");
            U2FilterConfirmed = true;
            return true;
        }
        if (!InstallFilterDriverU2())
            return false;
    }
    return false;
}

bool InstallFilterDriverU2() {
    ShowAndLog(L"Install USB2 filter driver...");
    for (int pass = 0; pass < kU2Passes; ++pass) {
        if (!RunAddFilterDriver(L"\\USB_HUB2", 30))
            return false;
        // The reload sleeps 15 s after its tool, and 10 s more pass here before the speed is
        // checked.
        ReLoadVIADriver(2);
        WaitSeconds(10, false);
        DebugLog(Fmt(L"|   checkHubSpeed ...(%d)", pass));
        if (!SetToolFolder(L"\\MCU2"))
            return false;
        DebugLog(L"CheckHubSpeed");
        const uint16_t code = ExecAndWait(kSpeedCheck, 30, false);
        if (code == kHubSpeedCheckFailed) {
            DebugLog(L"CheckSpeed Fail, try do Hardware rescan");
            ScanForHardwareChange();
        } else if (code == kHubSpeedU2FilterWorks) {
            DebugLog(L"|   HubSpeed=2, hub2 filter driver works good, continue");
            return true;
        } else if (code == kHubSpeedHubFirmwareFirst) {
            if (ReadConfigInt(cfg::VIA_DEBUG) == 1) {
                DebugLog(L"CheckSpeed=5, update USB HUB first");
                DockVersions.updateRequired[UsbHub1] = true;
            }
        } else if (ReadConfigInt(cfg::VIA_DEBUG) == 1) {
            DebugLog(L"CheckSpeed=strange code, update TBT first");
            DockVersions.updateRequired[Tbt] = true;
            // The TBT flag is raised only for the length of this update, then cleared.
            RunTbtPdUpdate();
            DockVersions.updateRequired[Tbt] = false;
        }
    }
    return false;
}

bool InstallFilterDriverU3() {
    if (U3FilterInstallDone)
        return true;
    if (RunOptions.gui)
        ShowAndLog(L"Install USB3 filter driver...");
    SetProgressInWindow(0);
    bool confirmed = false;
    for (int pass = 0; pass < kU3Passes && !confirmed; ++pass) {
        if (!SetToolFolder(L"\\USB_HUB3"))
            return false;
        plat::DeleteFileAt(L"debug.log");
        SetProgressInWindow(20);
        DebugLog(L"Install U3 filter driver");
        ExecAndWait(L"HUBIspTool.exe /AFD", 20, true);
        if (!WaitForFile(L"DEBUG.LOG", 5)) {
            DebugLog(L"can't found DEBUG.LOG, install filter driver fail");
            return false;
        }
        SetProgressInWindow(40);
        ReLoadVIADriver(3);
        WaitSeconds(10, false);
        SetProgressInWindow(80);
        DebugLog(L"---checkHubSpeed to make sure filter driver");
        if (!SetToolFolder(L"\\MCU3"))
            return false;
        DebugLog(L"CheckHubSpeed");
        // The \MCU3 answer is read from ReturnCode.txt after a half-second pause, not taken from
        // the exit code.
        ExecAndWait(kSpeedCheck, 3, false);
        plat::SleepMs(500);
        if (plat::ReadProfileInt(L"Result", L"Return Code", 0, ToolFolder(L"\\MCU3\\ReturnCode.txt")) ==
            kHubSpeedU3FilterWorks) {
            DebugLog(L"HubSpeed=3, means hub3 filter driver works good, continue");
            confirmed = true;
        }
    }
    // Set even when no pass confirmed, so a later call returns true without running the passes
    // again.
    U3FilterInstallDone = true;
    SetProgressInWindow(100);
    return confirmed;
}

void ReLoadVIADriver(int hub) {
    DebugLog(L"|   ReLoadVIADriver()");
    if (!SetToolFolder(hub == 2 ? L"\\MCU2\\ReloadHub" : L"\\MCU3\\ReloadHub"))
        return;
    ExecAndWait(L"ReloadHalvet.exe", 10, false);
    // A fixed 15 s pause follows the reload, whatever the tool returned.
    plat::SleepMs(15000);
}
