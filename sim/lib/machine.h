#pragma once
// machine.ini: the PC's hardware as the platform layer shows it to the updater. The dock's
// devices and adapter carry the key Owner=dock, so that the simulator can take them out and put
// them back without touching the PC's own devices.
#include "sim/lib/dock_state.h"
#include "sim/lib/pc_files.h"

#include <string>

namespace zsim {

// The PC's own devices and adapter, without the dock, and its power manager (with no battery), account and
// PowerShell settings.
std::string NewMachineIni();

// Makes the dock's sections of machine.ini match the state: takes the Enabled values of the dock's
// devices that are there into the state, removes the dock's sections and, when the dock is present,
// appends them afresh (hub revisions, MAC address and identities from the state), then passes the
// result on to plat::sim::MachineChanged (under Wine: the devices mirrored into the registry). The
// caller holds the PC lock. Returns false when machine.ini cannot be read or written.
bool SyncDockDevices(const Pc& pc, DockState& state);

} // namespace zsim
