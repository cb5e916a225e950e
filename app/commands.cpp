/*
 * Holds the bodies of the console commands, each returning the process exit code. Most start with
 * ReadVersion, which fills the shared DockVersions record; a result of 1 means an update is
 * needed, and it is copied into RunOptions.checkResult. Update commands mark components in
 * DockVersions.updateRequired and then hand over to OnBnClickedStart through StartUpdate.
 * Interactive steps ask ConfirmProceed unless RunOptions.silent is set. The window mode is reached
 * only through the registered WindowModeLink.
 */
#include "app/commands.h"

#include "app/version_report.h"
#include "app/window_mode.h"
#include "devices/tbt_host.h"
#include "log/confirm.h"
#include "log/debug_log.h"
#include "mcu/mcu_commands.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/restart.h"
#include "platform/spawn.h"
#include "shared/config.h"
#include "shared/dock_identity.h"
#include "shared/dock_versions.h"
#include "shared/run_options.h"
#include "tools/exec_and_wait.h"
#include "tools/system_programs.h"
#include "tools/tool_folder.h"
#include "update/update_sequence.h"
#include "versions/force_keys.h"
#include "versions/version_check.h"
#include "versions/version_readers.h"

const char* const kUpdateWarning =
    "Before the process starts, make sure the dock is stably connected to this PC and the AC adapter is "
    "stably "
    "plugged into the dock.During the process, DO NOT disconnect the dock or unplug the AC adapter.";

namespace {

uint16_t StartUpdate() {
    DebugLog(L"OnBnClickedStart()\n");
    return OnBnClickedStart();
}

// Runs only when no update was needed; the Tbt and Pd lines appear only for a Titan Ridge host.
void PrintCurrentVersions() {
    const auto& current = DockVersions.currentText;
    std::wstring lines = Fmt(L"UsbHub1 FW version = %10s\n", current[UsbHub1]) +
                         Fmt(L"UsbHub2 FW version = %10s\n", current[UsbHub2]) +
                         Fmt(L"MCU     FW version = %10s\n", current[Mcu]) +
                         Fmt(L"DpHub   FW version = %10s\n", current[DpHub]);
    if (DockVersions.titanRidgeHost)
        lines += Fmt(L"Tbt NVM    version = %10s\n", current[Tbt]) +
                 Fmt(L"Pd      FW version = %10s\n", current[Pd1]);
    lines += Fmt(L"Audio   FW version = %10s\n", current[Audio]);
    lines += L"\nYour dock firmware is the latest version, no need to upgrade.\n";
    plat::ConsoleWrite(lines);
}

// Reads the Thunderbolt device ID before a forced Thunderbolt update that skips the version check.
void ReadTbtDeviceIdForQuickUpdate() {
    DockVersions.dchDriver = CheckTbtDchDriver();
    const std::wstring folder = EnumerateTbtDevices().folder;
    // The device ID comes from EnumUpdatableDevices.log in the enumerated tool folder, with "0"
    // when the key is missing.
    DockVersions.tbtDeviceId = plat::ReadProfileText(L"ZENTOR", L"ID", L"0", 260,
                                                     ToolFolder(folder) + L"\\EnumUpdatableDevices.log");
}

bool RebootComputer() {
    // A restart is requested only after the shutdown privilege was enabled; CommandReboot returns
    // 0 whatever this returns.
    if (!plat::EnableShutdownPrivilege())
        return false;
    plat::RequestRestart();
    return true;
}

} // namespace

uint16_t CommandServiceCheck() {
    const uint16_t r = ReadVersion();
    RunOptions.checkResult = r;
    // With SwitchReturnCode=1 the meaning is inverted: 1 (update needed) becomes 0, and any other
    // result becomes 1.
    if (ReadConfigInt(cfg::SwitchReturnCode) == 1)
        return r == 1 ? 0 : 1;
    return r;
}

uint16_t CommandServiceUpdate() {
    const uint16_t r = ReadVersion();
    RunOptions.checkResult = r;
    // The update runs only when the check returned 1; otherwise the command returns 1 without
    // updating.
    return r == 1 ? StartUpdate() : 1;
}

uint16_t CommandVersionReport() {
    const uint16_t r = ReadVersion();
    // The report is shown whatever the check found; the exit code stays the check's result.
    ShowVersionReport();
    return r;
}

uint16_t CommandUpdate() {
    // Declining the question ends with 0, the same code as "nothing to update".
    if (!RunOptions.silent && !ConfirmProceed(kUpdateWarning))
        return 0;
    uint16_t exitCode = ReadVersion();
    RunOptions.checkResult = exitCode;
    if (!RunOptions.silent) {
        plat::ConsoleWriteA(FmtA("\n\rDock Name = %s\n", DockIdentity.dockName));
        plat::ConsoleWriteA(FmtA("MAC Address = %s\n\r", DockIdentity.macAddress));
    }
    // Forcing sets checkResult to 1, so the update below runs even when the check found every
    // version current.
    if (RunOptions.force) {
        RunOptions.checkResult = 1;
        DebugLog(L"*** Force update all ***\n");
        for (Component c : {Pd1, UsbHub1, UsbHub2, DpHub, Mcu, Audio})
            DockVersions.updateRequired[c] = true;
        if (DockVersions.titanRidgeHost)
            DockVersions.updateRequired[Tbt] = true;
    }
    if (RunOptions.checkResult == 1) {
        exitCode = StartUpdate();
        // The switch only swaps 0 and 1; any other code, such as 5, is returned unchanged.
        if (ReadConfigInt(cfg::SwitchUpdateReturnCode) == 1 && exitCode <= 1)
            exitCode = exitCode == 1 ? 0 : 1;
        return exitCode;
    }
    if (!RunOptions.silent)
        PrintCurrentVersions();
    return 0;
}

uint16_t CommandResetDock() {
    // A silent reset skips both the question and the console lines.
    if (RunOptions.silent)
        return DockReset();
    if (!ConfirmProceed("The dock will be reset now and functions will not work temporarily."))
        return 0;
    plat::ConsoleWriteA(FmtA("Dock Name = %s\n", DockIdentity.dockName));
    plat::ConsoleWriteA(FmtA("MAC Address = %s\n", DockIdentity.macAddress));
    plat::ConsoleWriteA("reset dock...\n");
    const uint16_t exitCode = DockReset();
    plat::ConsoleWriteA("Reset completed!\n\n");
    return exitCode;
}

uint16_t CommandReboot() {
    if (!RunOptions.silent && !ConfirmProceed("The computer will be rebooted now."))
        return 0;
    if (!RunOptions.silent)
        plat::ConsoleWriteA("(rebooting...)\n");
    RebootComputer();
    return 0;
}

uint16_t CommandQuickUpdate() {
    // No version check runs here, so currentText keeps whatever it held; only the package versions
    // are read.
    for (Component c : {UsbHub1, UsbHub2, Mcu, Pd1, Pd2, DpHub, Tbt, Audio})
        DockVersions.packageText[c] = ReadPackageVersion(ComponentKey(c));
    for (Component c : {Audio, Mcu, UsbHub1, UsbHub2, Tbt, DpHub}) {
        const ForceKey& force = ForceKeyOf(c);
        // Each component whose force key in config.ini is 1 is marked; ForceKeyOf supplies both
        // the key and the log line.
        if (ReadConfigInt(force.key) != 1)
            continue;
        if (force.component == Tbt)
            ReadTbtDeviceIdForQuickUpdate();
        DockVersions.updateRequired[force.component] = true;
        DebugLog(force.line);
    }
    // ForceUpdate_All adds its components on top of those the per-component keys already marked.
    if (ReadConfigInt(cfg::ForceUpdate_All) == 1) {
        for (Component c : {UsbHub1, UsbHub2, Mcu, Pd1, DpHub, Tbt, Audio})
            DockVersions.updateRequired[c] = true;
        DebugLog(L"Force update all firmware");
    }
    return StartUpdate();
}

// A program built without its window ends the way it does without a window framework, never as a
// pretended success.
bool StartWindowFramework() {
    const WindowModeLink& window = RegisteredWindowMode();
    // Both entries are required, so a build that registers only one of them is refused here rather
    // than later.
    if (!window.startFramework || !window.run) {
        plat::ConsoleError("no window in this build\n");
        return false;
    }
    return window.startFramework();
}

void RunWindowMode() {
    const WindowModeLink& window = RegisteredWindowMode();
    if (window.run)
        window.run();
    // Reached only if run returns or is missing; the process then ends with kGeneralFailure.
    plat::ExitProcess(kGeneralFailure); // the window's loop does not come back
}

void RunPause() {
    plat::Process interpreter;
    uint32_t error = 0;
    // The output is inherited so the pause prompt shows in this console. The wait has no time
    // limit; if the interpreter cannot start, the function returns at once.
    if (plat::StartProcess(SystemCommand(L"cmd.exe", L"/c pause"), plat::Output::Inherit, false, interpreter,
                           error))
        interpreter.Wait(plat::kInfinite);
}
