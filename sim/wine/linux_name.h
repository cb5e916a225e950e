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

// One call a stand-in DLL answered, with its arguments and result, journalled under the updater's
// Linux name as "<dll>: <call> = <result>" (for example "powrprof: PowerSetActiveScheme({...}) = 0").
// The Linux platform layer has no such lines: they show what the program asked of the Windows
// PC's stand-ins, beside the lines of what the calls did, which both platforms write.
void JournalCall(const std::string& dll, const std::string& call, unsigned long result);

} // namespace zsim::wine
