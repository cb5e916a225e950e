#pragma once
// The system's own programs (the command interpreter, PowerShell, shutdown), named by their full
// path in the system folder. The program runs elevated: by bare name, a program of the same name in
// its own folder or the current one would be started instead.
#include <string>

// The full path of a program below the system folder, e.g. L"cmd.exe" or
// L"WindowsPowerShell\\v1.0\\powershell.exe".
std::wstring SystemProgramPath(const std::wstring& relativePath);
std::wstring PowerShellPath();
// A command line that starts the system program with the arguments; the path is quoted.
std::wstring SystemCommand(const std::wstring& relativePath, const std::wstring& arguments);
std::wstring PowerShellCommand(const std::wstring& arguments);
