#pragma once
// The run settings taken from the command line, read by every subsystem.
#include <cstdint>
#include <string>

enum class RunMode : int32_t {
    None = -1,
    Window = 0,
    ServiceCheck = 1,
    ServiceUpdate = 2,
    VersionReport = 4,
    Update = 5,
    ResetDock = 6,
    Reboot = 7,
    QuickUpdate = 8,
};

struct RunOptionsRecord {
    RunMode mode = RunMode::None;
    // Both start true: the first log lines of a run are written before the command line is read.
    bool silent = true;
    bool gui = true;
    bool force = false;
    bool logToFolder = false;
    std::wstring logFolder;
    uint16_t checkResult = 0;
};

extern RunOptionsRecord RunOptions;
