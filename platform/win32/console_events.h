#pragma once
// The console's events as the Windows waits see them: an event object that is signalled while an
// event waits for the program's thread, and the routine that hands what came to the program.
#include <windows.h>

namespace plat::win {

// Signalled while an event waits; nullptr when none can come or while the program handles one.
HANDLE ConsoleEventSignal();
// Hands the events that came to the program's routine; nothing while one is being handled.
void RunPendingConsoleEvents();

} // namespace plat::win
