#pragma once
// The update sequence: every flagged component in a fixed order, the PC prepared and put back.
#include <cstdint>

// 0 when every step that ran succeeded, else the OR of the failed steps' codes; the general failure
// when the battery is too low for an update to start (nothing is changed then).
uint16_t OnBnClickedStart();
// Keeps Windows from powering the Thunderbolt controller and USB down during the update.
void DisableRTD3();
