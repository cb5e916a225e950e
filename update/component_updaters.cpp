#include "update/component_updaters.h"

// Placeholder until the hub updater is built: it updates nothing and says so.
bool UpdateUsbHub() {
    return false;
}
