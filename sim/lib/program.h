#pragma once
// The simulator's programs as processes: how they end and what their caller asked of their window.
// One implementation per OS (sim/lib/posix/, sim/lib/win32/).
#include <cstdint>

namespace zsim {

// Ends the program with a Windows exit code, which the journal shows as "exit code=0x%08X" and the
// caller gets in full 32 bits.
[[noreturn]] void EndProgram(uint32_t code);

// Whether the caller asked for the program's window to be shown (the updater starts its tools
// hidden; Halvet with HideWindows=0 does not).
bool WindowShown();

} // namespace zsim
