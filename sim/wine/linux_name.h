#pragma once
// The name the Linux package gives a program of the Windows PC: the updater and Halvet are
// "Zentor_FwUpdate" and "Halvet" there (the vendor tools keep ".exe" on both). Their journal lines
// under Wine carry that name, so that the journals of both platforms compare.
#include <string>

namespace zsim::wine {

// A file name without a trailing ".exe" (any letter case) and without its folder.
std::string LinuxName(const std::string& file);

// From now on this process journals under LinuxName of its program file; the stand-in DLLs call it
// before they journal, as they journal from inside the updater.
void JournalUnderLinuxName();

} // namespace zsim::wine
