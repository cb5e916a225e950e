/*
 * Answers the simulated device calls over machine.ini's [Device.N] sections. Each call rereads the
 * file and checks its own [Faults] entry before anything else. LocateDevice returns the ID as
 * machine.ini spells it; SwitchDevice and ReenumerateDevices take that ID back and match it again
 * without regard to case. Only SwitchDevice writes: it sets the Enabled key through EditStateFile
 * and journals the change once the edit has succeeded.
 */
#include "sim/pc/pc_devices.h"

#include "platform/profile_text.h"
#include "platform/text.h"
#include "sim/pc/machine_ini.h"
#include "sim/pc/sim_pc.h"
#include "sim/pc/state_file.h"

#include <optional>

namespace plat::sim {
namespace {

// The section name is kept so that keys can be written back to the same section.
struct DeviceEntry {
    std::wstring section;
    std::wstring instanceId; // as machine.ini spells it
};

// Device instance IDs compare without regard to case, as Windows compares them.
std::optional<DeviceEntry> FindDevice(std::wstring_view text, std::wstring_view instanceId) {
    // If two sections hold the same ID, the first in file order wins.
    for (const auto& section : ProfileSectionNames(text)) {
        if (!SectionOfKind(section, L"Device."))
            continue;
        const auto id = ProfileLookup(text, section, L"InstanceID");
        if (id && EqualsNoCase(*id, instanceId))
            return DeviceEntry{section, *id};
    }
    return std::nullopt;
}

} // namespace

bool ListDevices(const std::wstring& enumerator, std::vector<PcDevice>& devices) {
    devices.clear();
    const std::wstring text = MachineText();
    if (FaultRequested(text, L"OpenDeviceSet_" + enumerator))
        return false;
    for (const auto& section : ProfileSectionNames(text)) {
        if (!SectionOfKind(section, L"Device."))
            continue;
        const auto owner = ProfileLookup(text, section, L"Enumerator");
        // A section with no Enumerator key is skipped.
        if (!owner || !EqualsNoCase(*owner, enumerator))
            continue;
        // Missing keys give empty strings; Enabled is not consulted, so disabled devices are
        // listed too.
        devices.push_back({ProfileLookup(text, section, L"HardwareID").value_or(L""),
                           ProfileLookup(text, section, L"InstanceID").value_or(L"")});
    }
    return true;
}

uint32_t LocateDevice(const std::wstring& instanceId, std::wstring& located) {
    located.clear();
    const std::wstring text = MachineText();
    // An empty ID is the root: only the LocateRoot fault applies, and located stays empty.
    if (instanceId.empty())
        return FaultRequested(text, L"LocateRoot") ? kCmFailure : kCmSuccess;
    // Checked before the search, so even a present device reports no such devnode.
    if (FaultRequested(text, L"LocateDevNode"))
        return kCmNoSuchDevnode;
    const auto device = FindDevice(text, instanceId);
    if (!device)
        return kCmNoSuchDevnode;
    located = device->instanceId;
    return kCmSuccess;
}

uint32_t SwitchDevice(const std::wstring& located, bool enable) {
    const std::wstring machine = MachineText();
    // The fail faults are checked before the root test and the veto, so they take precedence over
    // both.
    if (FaultRequested(machine, enable ? L"EnableDevNode" : L"DisableDevNode"))
        return kCmFailure;
    if (located.empty())
        return kCmFailure; // the root of the tree cannot be switched
    // "veto" is not "fail", so it passed the check above; it applies to disabling only.
    if (!enable &&
        EqualsNoCase(ProfileLookup(machine, L"Faults", L"DisableDevNode").value_or(L""), L"veto")) {
        Journal("device disable vetoed: " + ToUtf8(located));
        return kCmRemoveVetoed;
    }
    bool found = false;
    // The device is looked up again in the text EditStateFile supplies, since the file may have
    // changed since it was read above.
    const bool written = EditStateFile(MachineIni(), [&](std::wstring& text) {
        const auto device = FindDevice(text, located);
        if (!device)
            return false;
        found = true;
        text = ProfileWrite(text, device->section, L"Enabled", enable ? L"1" : L"0");
        return true;
    });
    // found is tested first, so a device that vanished reports no such devnode whatever
    // EditStateFile returned.
    if (!found)
        return kCmNoSuchDevnode; // taken away since it was located
    if (!written)
        return kCmFailure;
    // The journal line is written only after the edit succeeded.
    Journal((enable ? "device enabled: " : "device disabled: ") + ToUtf8(located));
    return kCmSuccess;
}

uint32_t ReenumerateDevices(const std::wstring& located) {
    const std::wstring text = MachineText();
    if (FaultRequested(text, L"Reenumerate"))
        return kCmFailure;
    if (located.empty()) {
        Journal("device tree re-enumerated");
        return kCmSuccess;
    }
    // Only the device's existence is checked; nothing is written.
    if (!FindDevice(text, located))
        return kCmNoSuchDevnode;
    Journal("device tree re-enumerated below " + ToUtf8(located));
    return kCmSuccess;
}

} // namespace plat::sim
