/*
 * Runs the start-up steps. The program folder is recomputed on every call, but the config path,
 * the "Begin of Tool" line and the DeleteLog check happen only on the first call.
 * ResetSpiFlashTargets writes 0 under two keys of SpiFlash.ini.
 */
#include "app/environment.h"

#include "log/debug_log.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "shared/config.h"
#include "shared/program_paths.h"

bool InitEnvironment() {
    static bool initialised = false;
    ProgramPaths.programFolder = FolderOfRunningProgram();
    if (initialised)
        return true;
    initialised = true;
    ProgramPaths.configPath = ProgramPaths.programFolder + L"\\config.ini";
    DebugLog(
        L"----------------------------------------------Begin of Tool----------------------------------------"
        L"----------");
    if (ReadConfigInt(cfg::DeleteLog) == 1)
        plat::DeleteFileAt(ProgramPaths.programFolder + L"\\debug.log");
    return true;
}

void ResetSpiFlashTargets() {
    plat::WriteProfileText(L"TargetID_U3", L"21090820", L"0", L"SpiFlash.ini");
    plat::WriteProfileText(L"TargetID_U3", L"2F7A307F", L"0", L"SpiFlash.ini");
}
