#pragma once
// The simulated PC's registry (registry.ini) and the registry of the Wine prefix, where the updater
// under Wine reads and writes for real. Only the trees that the PC's files describe are brought in
// line, so that each test's fresh PC starts from its own registry in the one prefix that all tests
// share:
//   HKLM\SYSTEM\CurrentControlSet\Services\nhi   the Thunderbolt bus driver's service (read)
//   HKCU\SOFTWARE\Brenmar                        the updater's records of what it changed
// Values of the types registry.ini keeps (sz, expand_sz, dword) cross; others are left out.

namespace zsim::wine {

// Makes the prefix's trees what registry.ini says (a tree registry.ini lacks is deleted).
void RegistryToPrefix();

// Makes registry.ini's sections of those trees what the prefix holds after a run, so that the PC
// folder keeps the state a later run (on either platform) starts from; registry.ini is left
// untouched when they agree. False when it could not be written.
bool RegistryFromPrefix();

} // namespace zsim::wine
