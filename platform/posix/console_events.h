#pragma once
// The console's events as the Linux waits see them: the signals (SIGINT for Ctrl+C, SIGQUIT for
// Ctrl+Break, SIGHUP or SIGTERM for the end) are noted by their handler, which makes a descriptor
// readable; the waits poll it and hand what came to the program's routine.

namespace plat {

// Readable while an event waits; -1 when none can come or while the program handles one.
int ConsoleEventFd();
// Hands the events that came to the program's routine; nothing while one is being handled.
void RunPendingConsoleEvents();

} // namespace plat
