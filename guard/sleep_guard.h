#pragma once
// Keeps the PC from going to sleep on its own while an update changes the dock: firmware written
// half-way is the one loss an update cannot put back. Held through the power manager's request,
// which people see with its reason ("powercfg /requests"); the request ends with the process, so a
// killed run holds nothing.

// Takes the hold; a refusal is logged and the update goes on.
void HoldOffSleep();
// Gives the hold back; nothing when none is held. Every end of a run passes here through
// RestorePowerSettings, so the window's Exit and close and the console's end events release it too.
void ReleaseSleepHold();
