#pragma once
// The host's Thunderbolt software: its driver model and the controller's power-management identity.
#include <string>

// The hardware ID last found by FindDevicePowerHardwareId; read by the RTD3 scripts.
extern std::wstring TbtControllerHardwareId;

// True when the componentised (DCH) Thunderbolt driver is installed.
bool CheckTbtDchDriver();
std::wstring FindDevicePowerHardwareId(const std::wstring& name);
