#pragma once
// The program's own process: its entry and its end.
#include <cstdint>

namespace plat {

using WideMain = int (*)(int argc, wchar_t** argv);

// Converts the arguments to wide strings, runs wmain and ends the process with its result.
int RunWideMain(int argc, char** argv, WideMain wmain);

// From now on every DLL that the process or the DLLs it loads ask for by name is looked for in the
// system folder only, never beside the program or in the current folder. Called first thing by a
// program that runs elevated.
void LoadDllsFromTheSystemFolderOnly();

// Ends the process with a Windows exit code; the full code reaches the parent. A program whose
// results are 16-bit codes passes them as such, so that its end is reported in that width.
[[noreturn]] void ExitProcess(uint32_t code);
[[noreturn]] void ExitProcess(uint16_t code);

} // namespace plat
