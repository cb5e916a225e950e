#pragma once
// zentor-system-tool: the Windows system programs that the updater runs (PowerShell, the command
// interpreter, shutdown), played against the simulated PC's machine.ini. One program, placed into
// the PC's system folders by `zentor-sim new-pc` under each program's name.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zsim::system {

// Each returns the program's exit code; args are the words after the program name.
uint32_t PowerShellMain(const std::vector<std::string>& args);
uint32_t CmdMain(const std::vector<std::string>& args);
uint32_t ShutdownMain(const std::vector<std::string>& args);

// A key of machine.ini as it stands now; nothing when it is missing.
std::optional<std::string> MachineValue(const std::string& section, const std::string& key);

// Whether machine.ini [Faults] sets key to 1 (or "fail").
bool MachineFault(const std::string& key);

// Whether a Windows path (as the program's arguments give it) names a folder.
bool IsFolder(const std::wstring& windowsPath);

// Standard output and standard error, bytes unchanged.
void Print(const std::string& text);
void PrintError(const std::string& text);

} // namespace zsim::system
