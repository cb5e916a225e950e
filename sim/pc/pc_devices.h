#pragma once
// The simulated PC's device tree and its Configuration Manager, over the [Device.N] sections of
// machine.ini (see machine_ini.h). The Linux platform layer answers the updater's device calls with
// these, and so does the Configuration Manager stand-in that the updater loads under Wine, so both
// switch the same devices with the same results and journal lines. Faults of [Faults]:
// OpenDeviceSet_<ENUMERATOR>, LocateRoot (the root), LocateDevNode (every device but the root),
// DisableDevNode, EnableDevNode, Reenumerate (each =fail); DisableDevNode=veto: a driver vetoes the
// disable (CR_REMOVE_VETOED), the device stays on.
#include <cstdint>
#include <string>
#include <vector>

namespace plat::sim {

// Configuration Manager results (CONFIGRET).
constexpr uint32_t kCmSuccess = 0x00;
constexpr uint32_t kCmNoSuchDevnode = 0x0D;
constexpr uint32_t kCmFailure = 0x13;
constexpr uint32_t kCmRemoveVetoed = 0x17;

struct PcDevice {
    std::wstring hardwareId; // the first hardware ID
    std::wstring instanceId;
};

// The present devices of an enumerator ("USB", "PCI"), in the order machine.ini lists them; a
// disabled device is present too. False when the set cannot be opened (its fault).
bool ListDevices(const std::wstring& enumerator, std::vector<PcDevice>& devices);

// Finds the device of an instance ID (any letter case; the root for an empty ID) and gives its ID as
// machine.ini spells it.
uint32_t LocateDevice(const std::wstring& instanceId, std::wstring& located);
// Sets the device's Enabled key and journals "device disabled: <ID>" / "device enabled: <ID>". The
// root cannot be switched (CR_FAILURE); a device gone since it was located gives CR_NO_SUCH_DEVNODE.
// A vetoed disable journals "device disable vetoed: <ID>".
uint32_t SwitchDevice(const std::wstring& located, bool enable);
// Journals "device tree re-enumerated" (the root) or "... below <ID>".
uint32_t ReenumerateDevices(const std::wstring& located);

} // namespace plat::sim
