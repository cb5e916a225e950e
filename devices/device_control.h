#pragma once
// Switching the dock's devices off and on, and re-enumerating the device tree.
#include <cstdint>
#include <string>

enum class DeviceOperation { Disable, Enable };

// The instance ID being worked on; it must fit kDeviceIdBufferChars, longer IDs are passed over.
extern std::wstring DeviceIdBuffer;
constexpr size_t kDeviceIdBufferChars = 260;

// The dock's network adapter and the Thunderbolt USB controller, each recorded while it is off.
void LanEnable(bool enable);
void XhciEnable(bool enable);
// Switches on what an earlier run switched off and left recorded.
void RestoreSwitchedOffDevices();

// Switches every present device of the enumerator whose instance ID contains text (with the
// filter on). 1 when the device set cannot be opened, else 0.
uint8_t ControlDevicesById(const std::wstring& enumerator, DeviceOperation operation, bool filter,
                           const std::wstring& text);

// 1 when re-enumerated (or skipped without a dock), 0 when it failed.
uint8_t ScanForHardwareChange();
