#pragma once
// Switching the dock's devices off and on through the PC's device manager.

void LanEnable(bool enable);
