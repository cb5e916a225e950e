/*
 * Runs each dock state access under the PC lock: ChangeDock loads, edits, syncs machine.ini and
 * saves dock.ini as one locked step, and ReadDock only loads.
 */
#include "sim/lib/dock_ops.h"

#include "sim/lib/machine.h"

namespace zsim {

std::string ChangeDock(const Pc& pc, const std::function<bool(DockState&)>& change) {
    PcLock lock(pc);
    auto state = DockState::Load(pc);
    if (!state)
        return "no dock state in " + pc.DockIni() + " (run zentor-sim new-pc first)";
    // A false answer skips sync and save and still counts as success.
    if (!change(*state))
        return "";
    if (!SyncDockDevices(pc, *state))
        return "cannot update " + pc.MachineIni();
    if (!state->Save(pc))
        return "cannot write " + pc.DockIni();
    return "";
}

std::optional<DockState> ReadDock(const Pc& pc) {
    PcLock lock(pc);
    return DockState::Load(pc);
}

} // namespace zsim
