#pragma once
// Finding the dock among the PC's devices, with its hub revisions and the Titan Ridge controller.
#include <cstdint>

// Set once the devices were looked through; later calls answer "found" at once until cleared.
extern bool DockCheckDone;

// 0 when the dock's hub device was found (or the check was done already), 1 when not.
uint8_t CheckDockConnection();
