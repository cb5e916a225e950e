/*
 * Maps a component to its config.ini force key and the line logged when that key acts, by a linear
 * search of a fixed six-entry table.
 */
#include "versions/force_keys.h"

const ForceKey& ForceKeyOf(Component component) {
    static const ForceKey kKeys[] = {
        {cfg::ForceUpdate_UsbHub1, UsbHub1, L"Force update USB hub1 firmware"},
        {cfg::ForceUpdate_UsbHub2, UsbHub2, L"Force update USB hub2 firmware"},
        {cfg::ForceUpdate_Mcu, Mcu, L"Force update MCU firmware"},
        {cfg::ForceUpdate_Tbt, Tbt, L"Force update TBT+PD firmware"},
        {cfg::ForceUpdate_DpHub, DpHub, L"Force update DP hub firmware"},
        {cfg::ForceUpdate_Audio, Audio, L"Force update Audio firmware"},
    };
    for (const ForceKey& key : kKeys)
        if (key.component == component)
            return key;
    return kKeys[0]; // never reached: every caller names one of the six
}
