#pragma once
// The program's own process: its entry and its end.
#include <cstdint>

namespace plat {

using WideMain = int (*)(int argc, wchar_t** argv);

// Converts the arguments to wide strings, runs wmain and ends the process with its result.
int RunWideMain(int argc, char** argv, WideMain wmain);

// Ends the process with a Windows exit code. The simulated PC records the full code, as hexDigits
// upper-case hexadecimal digits, and hands it to a waiting parent of ours.
[[noreturn]] void ExitProcess(uint32_t code, int hexDigits = 4);

} // namespace plat
