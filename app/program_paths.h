#pragma once
// Where the program lives: the firmware package's root folder, with config.ini beside the program.
#include <string>

struct ProgramPathsRecord {
    std::wstring programFolder; // no trailing backslash
    std::wstring configPath;
};

extern ProgramPathsRecord ProgramPaths;

void ComputeProgramPaths();
// Writes the "Begin of Tool" line and honours DeleteLog, once per process; always true.
bool InitEnvironment();
// The hub tools must not keep targeting a chip from an earlier run.
void ResetSpiFlashTargets();
