#pragma once
// Keeping Windows from powering USB and the Thunderbolt controller down during an update.

void RestorePowerSettings();
