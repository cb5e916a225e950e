#include "guard/power_guard.h"

// Placeholder until the power guard is built: nothing was changed, so nothing is restored.
void RestorePowerSettings() {}
