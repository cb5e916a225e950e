#pragma once
// Changes of the simulated PC's own state files (machine.ini, registry.ini, dock.ini) by the
// platform layer and the simulator's programs, on Linux and on Windows under Wine alike. Every
// change is a read-modify-write under the PC's lock (<root>/sim.lock, see host::FileLock), so that
// no side loses another's change, and replaces the file with one rename, so that readers never see
// half a file. Errors of these calls are not file errors of the running program: its last error is
// left as it was.
#include "sim/pc/host.h"

#include <functional>
#include <string>

namespace plat::sim {

// The PC's lock, held while the object lives. Not re-entrant: take it once per change.
class PcLock {
  public:
    // The PC of Root(), or the one in root.
    PcLock();
    explicit PcLock(const std::string& root);
    bool Held() const { return lock_.Held(); }

  private:
    host::FileLock lock_;
};

// The decoded text of a state file (any of the profile encodings); empty when it is missing.
std::wstring ReadStateFile(const std::string& hostPath);

// Under the lock: decodes the file (a missing one is empty), lets edit change the text and writes the
// result back in the encoding the file had (UTF-8 for a new file). When edit returns false the file
// is left alone. False when edit declined or the file could not be written. A change of machine.ini
// is passed on to MachineChanged before the lock goes.
bool EditStateFile(const std::string& hostPath, const std::function<bool(std::wstring& text)>& edit);

// What the OS build does after machine.ini changed, under the PC's lock: nothing on Linux; on
// Windows the devices are mirrored into the registry, where Wine's device calls list them.
void MachineChanged(std::wstring_view machineText);

} // namespace plat::sim
