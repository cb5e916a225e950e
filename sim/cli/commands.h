#pragma once
// The zentor-sim commands. Each returns the program's exit code: 0 done, 1 bad usage, 2 failed.
#include "sim/lib/pc_files.h"

#include <string>
#include <vector>

namespace zsim::cli {

// Says what is wrong on standard error; the command's exit code for it.
int Fail(const std::string& message);

int NewPc(const std::string& dir, bool withDock, bool withPowerShell);
int NewPackage(const std::string& dir, const std::vector<std::string>& settings);
int DockGet(const Pc& pc, const std::vector<std::string>& keys);
int DockSet(const Pc& pc, const std::vector<std::string>& settings);
int Plug(const Pc& pc, bool attach);
// Sets keys of one machine.ini section (added when missing), under the PC's lock.
int PcSet(const std::string& section, const std::vector<std::string>& settings);

// The folder that holds the running program (the build's bin/ folder).
std::string OwnFolder();

} // namespace zsim::cli
