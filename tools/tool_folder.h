#pragma once
// Tools run from their package sub-folder, which is made the current directory and left so.
#include <string>

// The full path of a package sub-folder such as L"\\MCU2".
std::wstring ToolFolder(const std::wstring& sub);
// Makes that folder the current directory. False, with a line in the debug log, when it cannot be
// entered: the step must then fail and touch nothing, for the current directory is still the one
// before, whose files (the program's own debug.log among them) are not the step's.
[[nodiscard]] bool SetToolFolder(const std::wstring& sub);
