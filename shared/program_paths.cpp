/*
 * Derives the program folder and the config.ini path from the running module's file name.
 */
#include "shared/program_paths.h"

#include "platform/files.h"

ProgramPathsRecord ProgramPaths;

std::wstring FolderOfRunningProgram() {
    const std::wstring module = plat::ModuleFileName();
    const size_t slash = module.find_last_of(L'\\');
    // A name with no backslash gives an empty folder, and the config path then becomes just
    // "\config.ini".
    return slash == std::wstring::npos ? std::wstring() : module.substr(0, slash);
}

void ComputeProgramPaths() {
    ProgramPaths.programFolder = FolderOfRunningProgram();
    ProgramPaths.configPath = ProgramPaths.programFolder + L"\\config.ini";
}
