#pragma once
// The Windows power manager: its device database and the power-scheme settings.
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct PowerDevice {
    std::wstring name;
    std::wstring hardwareId;
};

// The devices that are present and support D0 and wake from S0, in the power manager's order.
// False when the device database cannot be opened.
bool EnumPowerDevices(std::vector<PowerDevice>& devices);

// The active power scheme's GUID; false when it cannot be read.
bool GetActivePowerScheme(std::wstring& schemeGuid);
bool ReadPowerValue(const std::wstring& scheme, const std::wstring& subgroup, const std::wstring& setting,
                    bool ac, uint32_t& value);
bool WritePowerValue(const std::wstring& scheme, const std::wstring& subgroup, const std::wstring& setting,
                     bool ac, uint32_t value);

} // namespace plat
