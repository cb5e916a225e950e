#pragma once
// The files of a simulated PC as the simulator's programs see them: paths, whole-file reads,
// replacement in one step, and the lock that orders the simulator's read-modify-write cycles.
// The journal is written through plat::sim::Journal, for the PC named by ZENTOR_SIM_ROOT.
#include "sim/pc/state_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zsim {

class Pc {
  public:
    explicit Pc(std::string root);
    // The PC the platform layer works on (ZENTOR_SIM_ROOT or its default).
    static Pc FromEnvironment();

    const std::string& Root() const { return root_; }
    std::string DriveC() const { return root_ + "/drive_c"; }
    std::string MachineIni() const { return root_ + "/machine.ini"; }
    std::string JournalPath() const { return root_ + "/journal.log"; }
    std::string DockIni() const { return root_ + "/dock.ini"; }

  private:
    std::string root_;
};

// Holds the PC's lock (plat::sim::PcLock) for its lifetime. Every change of machine.ini or dock.ini
// by the simulator is made under it.
class PcLock {
  public:
    explicit PcLock(const Pc& pc) : lock_(pc.Root()) {}

  private:
    plat::sim::PcLock lock_;
};

std::optional<std::string> ReadWholeFile(const std::string& path);
// Writes a sibling temporary file and renames it over path, so readers see the old or the new
// contents, never a half-written file.
bool ReplaceFile(const std::string& path, std::string_view bytes);
// Creates or empties path and writes bytes while holding the file without sharing, the way the
// package's tools write their result files; the file is let go holdMs (PC milliseconds) after the
// last byte.
bool WriteHeldFile(const std::string& path, std::string_view bytes, uint32_t holdMs = 0);

} // namespace zsim
