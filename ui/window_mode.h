#pragma once
// Registers the window as the entry routine's window mode; the program's start calls it before the
// entry routine runs.
void RegisterMainWindowMode();
