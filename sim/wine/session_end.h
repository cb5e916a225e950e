#pragma once
// The restart of the Windows PC under Wine, recorded instead of done. Wine's ExitWindowsEx starts
// wineboot, which asks every top-level window whether the session may end (WM_QUERYENDSESSION) and
// restarts the prefix when all agree. The runner keeps a hidden window that refuses, so the prefix
// and the tests' session live on, and notes that the end was asked for: the PC's journal then gets
// the line the Linux platform layer writes for a restart.
namespace zsim::wine {

// Starts the hidden window on a thread of its own; false when it could not be made.
bool WatchSessionEnd();

// After the program ended: waits for the session ends it set off to be asked (wineboot runs
// on its own, and may not have reached our window yet), then tells whether one was asked for.
bool SessionEndAsked();

} // namespace zsim::wine
