#pragma once
// The simulated PC going to sleep on its own: after the idle time of its power scheme without user
// input it would sleep, unless a power request keeps it awake. The model lives in the updater's
// process: idle time counts from the start of the process and from each action of the screen's
// user, and is looked at whenever the program waits (the platform's wait primitive), so what the
// PC would have done shows in the journal.
#include <string>

namespace plat {

// The user acted: the PC's idle time starts again.
void NotePcUserInput();
// A power request of this process was set or cleared.
void NoteKeepAwake(const std::wstring& reason, bool held);
// Journals "the PC would have gone to sleep" or, with a request held, that it was kept awake.
void CheckPcIdleSleep();

} // namespace plat
