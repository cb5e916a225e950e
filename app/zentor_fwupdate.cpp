#include "app/zentor_fwupdate.h"

#include "app/command_line.h"
#include "app/commands.h"
#include "app/dock_identity.h"
#include "app/end_of_run.h"
#include "app/environment.h"
#include "devices/device_control.h"
#include "devices/dock_detection.h"
#include "devices/switched_off_devices.h"
#include "guard/power_guard.h"
#include "log/debug_log.h"
#include "platform/console.h"
#include "platform/format.h"
#include "platform/mutex.h"
#include "platform/process.h"
#include "shared/config.h"
#include "shared/exit_codes.h"
#include "shared/program_paths.h"
#include "shared/run_options.h"
#include "tools/exec_and_wait.h"
#include "update/component_updaters.h"

#include <string>

namespace {

void WriteBanner() {
    const std::wstring dashes(84, L'-');
    const std::wstring blank = L"|" + std::wstring(82, L' ') + L"|";
    DebugLog(dashes);
    DebugLog(blank);
    DebugLog(L"|" + std::wstring(29, L' ') + L"start of tool" + std::wstring(40, L' ') + L"|");
    DebugLog(blank);
    DebugLog(dashes);
}

struct Command {
    RunMode mode;
    const wchar_t* logLine; // passed to the debug log when the command starts
    uint16_t (*body)();
};

constexpr Command kCommands[] = {
    {RunMode::ServiceCheck, L"-----------Cmd=1, Ondrix detect-------\n", CommandServiceCheck},
    {RunMode::ServiceUpdate, L"-----------Cmd=2, Ondrix update-------\n", CommandServiceUpdate},
    {RunMode::VersionReport, L"-----------Cmd=4, log version-------\n", CommandVersionReport},
    {RunMode::Update, L"-----------Cmd=5, update-------\n", CommandUpdate},
    {RunMode::ResetDock, L"-----------Cmd=6, reset dock-------\n", CommandResetDock},
    {RunMode::Reboot, L"-----------Cmd=7, reboot computer-------\n", CommandReboot},
    {RunMode::QuickUpdate, L"-----------Cmd=8, update2 (update without check version to speed up)\n",
     CommandQuickUpdate},
};

uint16_t RunCommand(RunMode mode) {
    for (const Command& command : kCommands) {
        if (command.mode == mode) {
            DebugLog(command.logLine);
            return command.body();
        }
    }
    return kGeneralFailure;
}

// The window mode reaches it only when its framework could not be started.
[[noreturn]] void EndSequence(uint16_t exitCode, bool windowMode) {
    if (!RunOptions.silent) {
        plat::ConsoleWriteA("\n\r\n\r");
        if (ReadConfigInt(cfg::PauseIsRequired) == 1)
            RunPause();
    }
    DebugLog(windowMode ? std::wstring(L"-------end of tool----")
                        : Fmt(L"-------end of tool, ret code=%04X\n", exitCode));
    PutBackWhatTheRunChanged(true);
    plat::ExitProcess(exitCode);
}

} // namespace

int _tmain(int argc, wchar_t** argv) {
    RunOptions.mode = RunMode::None;
    HubRunCount = 0;
    RegisterUpdateLink();

    static plat::NamedMutex instance;
    // Only a mutex that exists already means a second instance; one that cannot be made at all
    // refuses nothing, as on Windows.
    if (instance.Create(L"ZENTOR_FW_UPDATE") == plat::NamedMutex::Result::AlreadyExists) {
        plat::ConsoleWriteA("Only one instance is allow!\n\r");
        plat::ExitProcess(kGeneralFailure);
    }

    ResetSpiFlashTargets();
    ComputeProgramPaths();
    WriteBanner();
    InitEnvironment();
    // Whatever ended the last run (a kill, a power loss), what it changed goes back before this
    // run looks for the dock, which a switched-off controller could hide.
    RestoreSwitchedOffDevices();
    RestoreLeftoverPowerSettings();
    DeleteUpdaterKeyIfEmpty();

    const bool withArguments = argc > 1;
    RunMode mode = RunMode::Window;
    if (!withArguments) {
        plat::HideConsoleWindow();
        RunOptions.gui = true;
        RunOptions.mode = RunMode::Window;
    } else {
        RunOptions.gui = false;
        if (CheckDockConnection() != 0) {
            DebugLog(L"Dock connection check fail");
            plat::ExitProcess(kGeneralFailure);
        }
        mode = RecognizeCommandWord(argv[1]);
        if (mode != RunMode::None)
            RunOptions.mode = mode;
        // The update service reads only the exit code: nothing on the console, no question, no
        // restart of Windows from under it.
        if (mode == RunMode::ServiceUpdate)
            plat::MuteConsole();
    }

    const bool optionsOk = ScanOptions(argc, argv, 1);
    if (mode == RunMode::ServiceUpdate)
        RunOptions.silent = true;
    if (!optionsOk)
        plat::ExitProcess(kGeneralFailure);
    if (withArguments && mode == RunMode::None) {
        PrintUsage();
        plat::ExitProcess(kUsageShown);
    }
    if (withArguments) {
        if (!GetDockIdentity()) {
            plat::ConsoleWriteA("Can not found Dock\n");
            plat::ExitProcess(kGeneralFailure);
        }
    }

    if (!withArguments && !StartWindowFramework()) {
        DebugLog(L"Fatal Error: MFC initialization failed\n");
        EndSequence(kGeneralFailure, true);
    }

    DebugLog(L"---------------OninitDialog-------------\n");
    DebugLog(L"Dock connection check");

    if (!withArguments)
        RunWindowMode();
    EndSequence(RunCommand(mode), false);
}
