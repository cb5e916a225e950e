#pragma once
// Tools run from their package sub-folder, which is made the current directory and left so.
#include <string>

// The full path of a package sub-folder such as L"\\MCU2".
std::wstring ToolFolder(const std::wstring& sub);
// Makes that folder the current directory.
void SetToolFolder(const std::wstring& sub);
