#pragma once
// One run of an emulated package tool: who it is, where it runs, the faults that apply to this
// run, and the files it leaves.
#include "sim/lib/dock_state.h"
#include "sim/lib/pc_files.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zsim::dock {

struct OutputFile {
    std::string name; // relative to the current directory
    std::string bytes;
    bool faultable = false; // the file that "<Tool>.File" faults act on
};

struct Run {
    Pc pc = Pc::FromEnvironment();
    std::string tool;       // state-key name, e.g. "McuWrite"
    std::string exeFolder;  // host folder of the program file (images are read there)
    std::string folderName; // its last component, e.g. "MCU2"
    std::string parentName; // the one above, e.g. "MCU2" for \MCU2\ReloadHub
    std::vector<std::string> args;

    // Faults taken from the state for this run.
    std::optional<uint32_t> forcedExit;
    bool fail = false;
    double hangSeconds = 0;
    std::string fileFault; // "", "ok", "none", "corrupt", "truncated"

    std::vector<OutputFile> files;
    std::vector<std::string> log; // lines of the hub tools' DEBUG.LOG

    // The tool's work fails ("<Tool>.Fail", or a forced non-zero exit code): it reports failure and
    // leaves the dock as it was.
    bool Failing() const { return fail || (forcedExit && *forcedExit != 0); }
    // Journal line and DEBUG.LOG line.
    void Note(const std::string& text);
};

// The handlers: each returns the tool's own exit code and fills run.files.
int Afd(Run& run);
int HubFirmware(Run& run);
int SpeedCheck(Run& run);
int Reload(Run& run);
int McuRead(Run& run);
int McuWrite(Run& run);
int McuProgram(Run& run);
int TbtEnum(Run& run);
int TbtProgram(Run& run);
int DpRead(Run& run);
int DpProgram(Run& run);
int AudioRead(Run& run);
int AudioProgram(Run& run);

// Starts a process of its own that brings the dock back after Reset.Time PC seconds, unless the
// dock was plugged, unplugged or reset again meanwhile (token). One implementation per OS.
void RestartDockLater(const Pc& pc, const std::string& token, double seconds);
// What that process does when its time is up.
void BringDockBack(const Pc& pc, const std::string& token);

// The argument with which the Windows build starts itself as that process (a fork on Linux).
constexpr const char* kRestartLaterArgument = "--restart-dock-later";

} // namespace zsim::dock
