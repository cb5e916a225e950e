#pragma once
// Changes of the dock's state that the simulator's programs share: each runs under the PC lock,
// brings machine.ini in line and saves dock.ini.
#include "sim/lib/dock_state.h"
#include "sim/lib/pc_files.h"

#include <functional>
#include <string>

namespace zsim {

// Loads the state, lets change edit it, syncs machine.ini and saves, all under the PC lock.
// change may return false to leave everything as it was. Returns an error text, or "" on success.
std::string ChangeDock(const Pc& pc, const std::function<bool(DockState&)>& change);

// Reads the state under the lock; nothing when the PC has no dock.ini.
std::optional<DockState> ReadDock(const Pc& pc);

} // namespace zsim
