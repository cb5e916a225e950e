#pragma once
// The zentor-sim commands. Each returns the program's exit code: 0 done, 1 bad usage, 2 failed.
#include "sim/lib/pc_files.h"

#include <optional>
#include <string>
#include <vector>

namespace zsim::cli {

// Says what is wrong on standard error; the command's exit code for it.
int Fail(const std::string& message);

int NewPc(const std::string& dir, bool withDock, bool withPowerShell);
// windowsBin: "" for the programs beside zentor-sim, or the folder of the Windows builds.
int NewPackage(const std::string& dir, const std::string& windowsBin,
               const std::vector<std::string>& settings);
int DockGet(const Pc& pc, const std::vector<std::string>& keys);
int DockSet(const Pc& pc, const std::vector<std::string>& settings);
int Plug(const Pc& pc, bool attach);
// Sets keys of one machine.ini section (added when missing), under the PC's lock.
int PcSet(const std::string& section, const std::vector<std::string>& settings);

// The folder that holds the running program (the build's bin/ folder).
std::string OwnFolder();
// A program of the build in folder: the file name as given or, in a Windows build, with ".exe";
// nothing when neither is there.
std::optional<std::string> BuiltProgram(const std::string& folder, const std::string& name);

} // namespace zsim::cli
