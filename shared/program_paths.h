#pragma once
// Where the program lives: the firmware package's root folder, with config.ini beside the program.
#include <string>

struct ProgramPathsRecord {
    std::wstring programFolder; // no trailing backslash
    std::wstring configPath;
};

extern ProgramPathsRecord ProgramPaths;

// The folder of the running program file, without a trailing backslash.
std::wstring FolderOfRunningProgram();
void ComputeProgramPaths();
