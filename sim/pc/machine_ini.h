#pragma once
// machine.ini of the simulated PC: the hardware that the device and network services report.
// Read afresh at every call, so that the simulator can plug and unplug hardware between calls.
//
//   [Device.N]   one present device (any N; listed in the order the sections stand):
//                Enumerator=USB|PCI, HardwareID=..., InstanceID=..., Enabled=1|0 (default 1;
//                a disabled device is still present)
//   [Adapter.N]  one network adapter: Description=..., Address=00-11-22-33-44-55 (or with ':')
//   [Faults]     calls made to fail: OpenDeviceSet_<ENUMERATOR>=fail (e.g. OpenDeviceSet_USB=fail),
//                GetAdapters=fail
#include <string>
#include <string_view>

namespace plat::sim {

// The decoded text of machine.ini; empty when it is missing.
std::wstring MachineText();

// Whether [Faults] asks the call named key to fail.
bool FaultRequested(std::wstring_view machineText, std::wstring_view key);

// Whether a section name is prefix followed by something ("Device." + "1").
bool SectionOfKind(std::wstring_view sectionName, std::wstring_view prefix);

} // namespace plat::sim
