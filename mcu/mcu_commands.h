#pragma once
// The dock's microcontroller, driven by numbered commands through the hub ISP tools.
#include <cstdint>

using McuCommand = uint8_t;

namespace mcu {
constexpr McuCommand kProgram = 0;
constexpr McuCommand kReadVersions = 40;
constexpr McuCommand kLpCtlOn = 41;
constexpr McuCommand kLpCtlOff = 42;
constexpr McuCommand kResetDock = 43;
constexpr McuCommand kPullDownBcCtl = 47;
constexpr McuCommand kDpAudioPowerOff = 48;
constexpr McuCommand kDpAudioPowerOn = 49;
} // namespace mcu

// LP_CTL has been switched on by SetLpCtl.
extern bool LpCtlOn;

// 0 when the tool reported success, else the low 8 bits of the last result; 1 when no attempt
// ran the tool (the filter driver never became ready, or the command is unknown).
uint8_t ExeVIA(McuCommand cmd);

// 4097 when the dock is taken as lost; else 1 or 0 from the last version check.
uint16_t DockReset();
void PowerCycling_DpAudioByP63();
void SetLpCtl(bool on);
