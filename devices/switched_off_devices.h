#pragma once
// The dock devices this program has switched off, kept in the registry beside the power-settings
// backup: a run that ends between off and on (killed, power lost) leaves the record, and the next
// run finds it and switches the devices back on.
#include <cstdint>
#include <string>

enum class DockDevice : uint8_t { Lan, Xhci };

// Parent of the power-settings backup key and of the device record, under HKEY_CURRENT_USER. A
// constant expression, so that other files' constants can be made from it at any time.
constexpr const wchar_t* kUpdaterRegistryKey = L"SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE";

// Deletes the program's key (kUpdaterRegistryKey) when the records below it are gone and nothing
// else is in it, so that a PC that was put back holds no trace of the program.
void DeleteUpdaterKeyIfEmpty();

// Records the device as switched off; false when the record cannot be written.
bool RecordSwitchedOff(DockDevice device);
// Drops the record once the device is on again.
void ForgetSwitchedOff(DockDevice device);
bool IsRecordedSwitchedOff(DockDevice device);
