#pragma once
// The Thunderbolt controller's runtime power management (RTD3), reached through PowerShell scripts
// written to the temporary folder.
#include <cstdint>
#include <string>

// 0 read (or nothing recognisable printed), 1 no PowerShell, 2 the policy query printed nothing,
// 3 the script printed nothing.
uint8_t GetRTD3Tbt3();
uint8_t DisRTD3Tbt3();
uint8_t EnRTD3Tbt3();

void AppendTextToFile(const std::wstring& folder, const std::wstring& name, const std::string& text);

// The policy name when text names one of PowerShell's execution policies, else "". Only such a
// name is ever put on a command line.
std::wstring KnownExecutionPolicy(const std::wstring& text);
