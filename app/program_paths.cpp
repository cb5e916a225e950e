/*
 * Owns the shared ProgramPaths record and fills it from the running module's file name. configPath
 * is derived from the folder, so ComputeProgramPaths must run before any config read. This file
 * also carries the one-time environment start-up and the reset of the hub tools' targets.
 */
#include "app/program_paths.h"

#include "app/config.h"
#include "log/debug_log.h"
#include "platform/files.h"
#include "platform/profile.h"

ProgramPathsRecord ProgramPaths;

namespace {

std::wstring FolderOfRunningProgram() {
    const std::wstring module = plat::ModuleFileName();
    const size_t slash = module.find_last_of(L'\\');
    // "C:\Tools\x.exe" gives "C:\Tools". A name without a backslash gives an empty folder, and
    // then configPath becomes "\config.ini".
    return slash == std::wstring::npos ? std::wstring() : module.substr(0, slash);
}

} // namespace

void ComputeProgramPaths() {
    ProgramPaths.programFolder = FolderOfRunningProgram();
    ProgramPaths.configPath = ProgramPaths.programFolder + L"\\config.ini";
}

bool InitEnvironment() {
    static bool initialised = false;
    // The folder is refreshed on every call; the steps below run once per process.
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
    plat::WriteProfileString(L"TargetID_U3", L"21090820", L"0", L"SpiFlash.ini");
    plat::WriteProfileString(L"TargetID_U3", L"2F7A307F", L"0", L"SpiFlash.ini");
}
