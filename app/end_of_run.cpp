#include "app/end_of_run.h"

#include "devices/device_control.h"
#include "devices/switched_off_devices.h"
#include "guard/power_guard.h"

void PutBackWhatTheRunChanged(bool switchLanOn) {
    if (switchLanOn)
        LanEnable(true);
    RestoreSwitchedOffDevices();
    RestorePowerSettings();
    DeleteUpdaterKeyIfEmpty();
}
