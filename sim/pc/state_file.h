#pragma once
// Changes that the platform layer makes to the simulated PC's own state files (machine.ini,
// registry.ini). The simulator's programs change the same files under the PC's lock file
// (<Root()>/sim.lock, exclusive flock); changes made here take that lock too, so that neither side
// loses the other's change, and replace the file with one rename, so that readers never see half a
// file. Errors of these calls are not file errors of the running program: errno is left as it was.
#include <functional>
#include <string>

namespace plat::sim {

// The decoded text of a state file (any of the profile encodings); empty when it is missing.
std::wstring ReadStateFile(const std::string& hostPath);

// Under the lock: decodes the file (a missing one is empty), lets edit change the text and writes the
// result back in the encoding the file had (UTF-8 for a new file). When edit returns false the file
// is left alone. False when edit declined or the file could not be written.
bool EditStateFile(const std::string& hostPath, const std::function<bool(std::wstring& text)>& edit);

} // namespace plat::sim
