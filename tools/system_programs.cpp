/*
 * Builds full paths and quoted command lines for programs in the system folder, PowerShell among
 * them.
 */
#include "tools/system_programs.h"

#include "platform/files.h"

std::wstring SystemProgramPath(const std::wstring& relativePath) {
    return plat::SystemFolder() + L"\\" + relativePath;
}

std::wstring PowerShellPath() {
    return SystemProgramPath(L"WindowsPowerShell\\v1.0\\powershell.exe");
}

// Only the path is quoted; the arguments are appended as given, after one space.
std::wstring SystemCommand(const std::wstring& relativePath, const std::wstring& arguments) {
    return L"\"" + SystemProgramPath(relativePath) + L"\" " + arguments;
}

std::wstring PowerShellCommand(const std::wstring& arguments) {
    return L"\"" + PowerShellPath() + L"\" " + arguments;
}
