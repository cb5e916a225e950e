#pragma once
// A GUID as the power manager's settings are named in logs and in the simulated PC's machine.ini:
// "{381b4222-f694-41f0-9685-ff5bb260df2e}", lower case, braces included.
#include <string>
#include <windows.h>

namespace plat::win {

std::wstring GuidText(const GUID& guid);
// False for anything but the 38 characters of that form (either letter case).
bool ParseGuid(const std::wstring& text, GUID& guid);

} // namespace plat::win
