#include "app/zentor_fwupdate.h"

#include "app/command_line.h"
#include "app/commands.h"
#include "app/dock_identity.h"
#include "app/end_of_run.h"
#include "app/environment.h"
#include "app/window_mode.h"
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

#include <optional>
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

// The commands that change the dock or the PC: Ctrl+C and Ctrl+Break must not end them halfway.
bool ChangesTheDockOrThePc(RunMode mode) {
    return mode == RunMode::ServiceUpdate || mode == RunMode::Update || mode == RunMode::ResetDock ||
           mode == RunMode::Reboot || mode == RunMode::QuickUpdate;
}

uint16_t RunCommand(RunMode mode) {
    if (ChangesTheDockOrThePc(mode))
        plat::KeepRunningOnInterrupt();
    for (const Command& command : kCommands) {
        if (command.mode == mode) {
            DebugLog(command.logLine);
            return command.body();
        }
    }
    return kGeneralFailure;
}

// The last line of a run.
void LogEndOfTool(bool windowMode, uint16_t exitCode) {
    DebugLog(windowMode ? std::wstring(L"-------end of tool----")
                        : Fmt(L"-------end of tool, ret code=%04X\n", exitCode));
}

// Started without arguments: the window mode.
bool startedAsWindow = false;
// The exit code once the end sequence has begun.
std::optional<uint16_t> endingWith;

// The window mode reaches it only when its framework could not be started.
[[noreturn]] void EndSequence(uint16_t exitCode, bool windowMode) {
    endingWith = exitCode;
    if (!RunOptions.silent) {
        plat::ConsoleWriteA("\n\r\n\r");
        if (ReadConfigInt(cfg::PauseIsRequired) == 1)
            RunPause();
    }
    LogEndOfTool(windowMode, exitCode);
    PutBackWhatTheRunChanged(true);
    plat::ExitProcess(exitCode);
}

// The console's events, on the program's own thread at one of its waits. Ctrl+C and Ctrl+Break come
// here only while a command changes the dock or the PC, and are not obeyed. The end of the console,
// of the session or of Windows leaves seconds: what the run changed is put back, and the process ends
// as it would have (the window as by its close command; a command with its code once it was known,
// otherwise as a failure).
void OnConsoleEvent(plat::ConsoleEvent event) {
    if (event != plat::ConsoleEvent::End) {
        DebugLog(event == plat::ConsoleEvent::CtrlC
                     ? L"Ctrl+C ignored: the dock or the PC is being changed"
                     : L"Ctrl+Break ignored: the dock or the PC is being changed");
        return;
    }
    if (PuttingBackWhatTheRunChanged())
        return; // the run's own end is under way
    DebugLog(
        L"The console closes, the user logs off or Windows shuts down: what the run changed is put back");
    const WindowModeLink& window = RegisteredWindowMode();
    if (startedAsWindow && window.close)
        window.close();
    const uint16_t exitCode = endingWith.value_or(kGeneralFailure);
    LogEndOfTool(startedAsWindow, exitCode);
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
    // refuses nothing, as on Windows. One instance per PC: the update service and every signed-in
    // user share the dock.
    if (instance.Create(L"ZENTOR_FW_UPDATE", plat::NamedMutex::Scope::Machine) ==
        plat::NamedMutex::Result::AlreadyExists) {
        plat::ConsoleWriteA("Only one instance is allow!\n\r");
        plat::ExitProcess(kGeneralFailure);
    }
    plat::TakeConsoleEvents(OnConsoleEvent);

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
    startedAsWindow = !withArguments;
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
