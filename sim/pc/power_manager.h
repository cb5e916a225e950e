#pragma once
// The simulated PC's power manager, in machine.ini:
//
//   [PowerDevice.N]  one device of the power manager's database, in the order the sections stand:
//                    Name=..., HardwareID=..., Present=1|0 (default 1; absent ones are not listed),
//                    Enable=1|0 (its runtime power management, read by the simulator's PowerShell)
//   [Power]          ActiveScheme={guid} (default the balanced scheme) and the settings of the
//                    active scheme as written, <subgroup>.<setting>.AC=n and .DC=n, for example
//                    {2a737441-1930-4402-8d77-b2bebba308a3}.{48e6b7a6-50f5-4782-a5d4-53bb8f07e226}.AC=1;
//                    a missing setting reads as 1
//   [PowerInEffect]  the settings the PC acts on: what the last apply of the scheme copied from
//                    [Power]. A written setting takes effect only when the scheme is applied. A
//                    setting missing here is in effect as [Power] holds it.
//   [Battery]        Present=1|0 (default 0: no battery), Charge=0..100 (default 100; another value
//                    cannot be read, as a battery that reports its charge unknown), Mains=1|0
//                    (default 1: on mains power)
//   [Faults]         DevicePowerOpen, PowerGetActiveScheme, PowerReadAC, PowerReadDC, PowerWriteAC,
//                    PowerWriteDC, PowerSetActiveScheme, Battery (=fail)
//
// The PC keeps one set of settings: reads and writes address it whatever scheme they name (the
// scheme goes into the journal). Every change is journalled.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat::sim {

struct PowerDeviceEntry {
    std::wstring name;
    std::wstring hardwareId;
};

// False when the device database cannot be opened.
bool ListPowerDevices(std::vector<PowerDeviceEntry>& devices);
bool ReadActiveScheme(std::wstring& scheme);
// The written value of a setting.
bool ReadSchemeValue(const std::wstring& subgroup, const std::wstring& setting, bool ac, uint32_t& value);
bool WriteSchemeValue(const std::wstring& scheme, const std::wstring& subgroup, const std::wstring& setting,
                      bool ac, uint32_t value);
// Makes the scheme active with its written settings: each goes into effect; the journal names the
// scheme and every setting whose value in effect changed.
bool ApplyScheme(const std::wstring& scheme);

// The value in effect of a setting of the machine.ini text; false when neither section holds it.
bool SettingInEffect(std::wstring_view machineText, std::wstring_view subgroup, std::wstring_view setting,
                     bool ac, uint32_t& value);

struct BatteryReading {
    enum class Kind { None, Present, Unreadable };
    Kind kind = Kind::None;
    int charge = 0; // percent, when present
    bool mains = true;
};
BatteryReading ReadBattery(std::wstring_view machineText);

// Seconds without user input after which the PC goes to sleep on its own: the standby timeout in
// effect, AC or DC as the PC is powered; 0 never.
uint32_t IdleSleepSeconds(std::wstring_view machineText);

} // namespace plat::sim
