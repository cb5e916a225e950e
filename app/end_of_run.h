#pragma once
// The one way a run puts the PC back before its process goes, whatever ends it: the end sequence
// of a command, the window's Exit and close, the end of the Windows session, a closed console.
// Every path that ends the process after it may have changed something calls this routine.

// Switches the dock's network adapter on (when asked), switches on every device an update left
// recorded as off, puts the power settings back and removes the program's registry key once
// nothing is left in it.
void PutBackWhatTheRunChanged(bool switchLanOn);
// Whether the run is putting the PC back already (a second end must not start it over).
bool PuttingBackWhatTheRunChanged();
