#pragma once
// What the power guard found before it changed anything, and what the restore puts back. The RTD3
// and execution-policy reads fill part of it, the guard keeps it in memory and in the backup key.
#include <cstdint>
#include <string>

struct SavedPowerSettingsRecord {
    uint32_t acIndex = 0;
    uint32_t dcIndex = 0;
    uint32_t policyWasBypass = 0;
    int32_t rtd3Default = -1;
    // The user's PowerShell execution policy as found, so that it is put back exactly; "" when it
    // could not be read, and then it is never changed.
    std::wstring previousPolicy;
};
