#pragma once
// Windows paths of the core <-> host paths. Drive Z: is the host's root; drive C: is the simulated
// PC's drive_c folder; no other drive exists. Components are matched without regard to (ASCII)
// case against what exists; a missing component keeps its name as written.
#include <optional>
#include <string>

namespace plat::pathmap {

// The host path of a Windows path (absolute, drive-relative, rooted or relative to the current
// directory; "/" separates as well as "\"). Nothing when the path names no existing drive.
std::optional<std::string> ToHostPath(const std::wstring& winPath);

// The Windows path of a host path: "C:\..." below drive_c, "Z:\..." elsewhere.
std::wstring ToWindowsPath(const std::string& hostPath);

// Whether a Windows path names an existing folder (for the simulator's own programs).
bool IsFolderAt(const std::wstring& winPath);

} // namespace plat::pathmap
