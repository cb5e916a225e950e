#include "devices/device_control.h"

// Placeholder until device control is built: switches nothing.
void LanEnable(bool /*enable*/) {}
