#pragma once
// Keeping Windows from powering USB and the Thunderbolt controller down during an update: the
// settings found are kept in memory and in a registry backup key, and put back at the end. The
// key is written before anything is changed, so a run that ends early (killed, power lost) leaves
// a record that the next run puts back.
#include "guard/saved_power_settings.h"

#include <cstdint>
#include <string>

extern SavedPowerSettingsRecord SavedPowerSettings;
extern bool PowerSettingsChanged;
extern std::wstring ActiveSchemeGuid;

constexpr uint8_t kBackupSaveOrLoad = 3;
constexpr uint8_t kBackupDelete = 2;

// The scheme is applied after its writes (status 6 when the apply fails, as for the DC write).
uint8_t ApplyPowerSettingsGuard();
// Every end of a run calls it (the end sequence, the window's Exit and close, the console's end
// events): it also gives back the hold on sleep (sleep_guard.h), whatever else it finds to do.
void RestorePowerSettings();
uint8_t PowerSettingsBackup(uint8_t operation, SavedPowerSettingsRecord& fields);
// Puts back what an unfinished earlier run left in the backup key, and deletes the key once all of
// it is back. Does nothing when there is no key.
void RestoreLeftoverPowerSettings();
