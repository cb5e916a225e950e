/*
 * Puts back, once the run ends, what it changed on the PC.
 */
#include "app/end_of_run.h"

#include "devices/device_control.h"
#include "devices/switched_off_devices.h"
#include "guard/power_guard.h"

namespace {
bool puttingBack = false;
}

bool PuttingBackWhatTheRunChanged() {
    return puttingBack;
}

void PutBackWhatTheRunChanged(bool switchLanOn) {
    // Set before any restore, so a console end that arrives meanwhile sees the restore under way.
    puttingBack = true;
    if (switchLanOn)
        LanEnable(true);
    RestoreSwitchedOffDevices();
    RestorePowerSettings();
    DeleteUpdaterKeyIfEmpty();
}
