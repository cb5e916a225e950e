// Configuration Manager operations on the device nodes of the simulated PC: the [Device.N] sections
// of machine.ini (see machine_ini.h). Disabling and enabling set the device's Enabled key; the
// device stays present either way, as on Windows. Faults of [Faults]: LocateRoot=fail,
// LocateDevNode=fail (every device but the root), DisableDevNode=fail, EnableDevNode=fail,
// Reenumerate=fail.
#include "platform/devices.h"

#include "platform/profile_text.h"
#include "platform/text.h"
#include "sim/pc/machine_ini.h"
#include "sim/pc/sim_pc.h"
#include "sim/pc/state_file.h"

#include <optional>

namespace plat {
namespace {

struct DeviceEntry {
    std::wstring section;
    std::wstring instanceId; // as machine.ini spells it
};

// Device instance IDs compare without regard to case, as Windows compares them.
std::optional<DeviceEntry> FindDevice(std::wstring_view text, std::wstring_view instanceId) {
    for (const auto& section : ProfileSectionNames(text)) {
        if (!sim::SectionOfKind(section, L"Device."))
            continue;
        const auto id = ProfileLookup(text, section, L"InstanceID");
        if (id && EqualsNoCase(*id, instanceId))
            return DeviceEntry{section, *id};
    }
    return std::nullopt;
}

uint32_t SetEnabled(const DevNode& node, bool enable) {
    if (sim::FaultRequested(sim::MachineText(), enable ? L"EnableDevNode" : L"DisableDevNode"))
        return kCrFailure;
    if (node.instanceId.empty())
        return kCrFailure; // the root of the tree cannot be switched
    bool found = false;
    const bool written = sim::EditStateFile(sim::MachineIni(), [&](std::wstring& text) {
        const auto device = FindDevice(text, node.instanceId);
        if (!device)
            return false;
        found = true;
        text = ProfileWrite(text, device->section, L"Enabled", enable ? L"1" : L"0");
        return true;
    });
    if (!found)
        return kCrNoSuchDevnode; // taken away since it was located
    if (!written)
        return kCrFailure;
    sim::Journal((enable ? "device enabled: " : "device disabled: ") + Narrow(node.instanceId));
    return kCrSuccess;
}

} // namespace

uint32_t LocateDevNode(const std::wstring& instanceId, DevNode& node) {
    node = DevNode{};
    const std::wstring text = sim::MachineText();
    if (instanceId.empty())
        return sim::FaultRequested(text, L"LocateRoot") ? kCrFailure : kCrSuccess;
    if (sim::FaultRequested(text, L"LocateDevNode"))
        return kCrNoSuchDevnode;
    const auto device = FindDevice(text, instanceId);
    if (!device)
        return kCrNoSuchDevnode;
    node.instanceId = device->instanceId;
    return kCrSuccess;
}

uint32_t DisableDevNode(const DevNode& node) {
    return SetEnabled(node, false);
}

uint32_t EnableDevNode(const DevNode& node) {
    return SetEnabled(node, true);
}

uint32_t ReenumerateDevNode(const DevNode& node) {
    const std::wstring text = sim::MachineText();
    if (sim::FaultRequested(text, L"Reenumerate"))
        return kCrFailure;
    if (node.instanceId.empty()) {
        sim::Journal("device tree re-enumerated");
        return kCrSuccess;
    }
    if (!FindDevice(text, node.instanceId))
        return kCrNoSuchDevnode;
    sim::Journal("device tree re-enumerated below " + Narrow(node.instanceId));
    return kCrSuccess;
}

} // namespace plat
