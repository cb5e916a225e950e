#pragma once
// The Thunderbolt controller's runtime power management (RTD3), reached through PowerShell scripts
// written to the temporary folder, and the user's PowerShell execution policy that the scripts
// need switched to Bypass.
#include "guard/saved_power_settings.h"

#include <cstdint>
#include <string>

// Reads the user's execution policy into policyWasBypass and previousPolicy without changing it:
// 0 read, 1 no PowerShell, 2 the query printed no policy name.
uint8_t ReadExecutionPolicy(SavedPowerSettingsRecord& fields);
void SwitchPolicyToBypass();
// Sets the user's execution policy; false when PowerShell is not there to do it.
bool SetExecutionPolicy(const std::wstring& policy);

// Reads the controller's RTD3 state into rtd3Default: 0 read (or nothing recognisable printed),
// 3 the script printed nothing, 4 no controller is known.
uint8_t GetRTD3Tbt3(SavedPowerSettingsRecord& fields);
uint8_t DisRTD3Tbt3();
uint8_t EnRTD3Tbt3();

void AppendTextToFile(const std::wstring& folder, const std::wstring& name, const std::string& text);

// The policy name when text names one of PowerShell's execution policies, else "". Only such a
// name is ever put on a command line.
std::wstring KnownExecutionPolicy(const std::wstring& text);
