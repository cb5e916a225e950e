#pragma once
// The force keys of config.ini that name one component, with the line each logs when it acts.
// The version check and "/update2" apply them in orders of their own.
#include "shared/config.h"
#include "shared/dock_versions.h"

struct ForceKey {
    const ConfigIntKey& key;
    Component component;
    const wchar_t* line;
};

// The force key of a component (UsbHub1, UsbHub2, Mcu, Tbt, DpHub or Audio).
const ForceKey& ForceKeyOf(Component component);
