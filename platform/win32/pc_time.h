#pragma once
// The program's clock as the Win32 backend's waits see it: the tick count and every sleep, wait
// timeout and timer period pass through here. The shipped programs link the real clock
// (pc_time.cpp), which changes nothing. The test build of the Windows PC under Wine links
// scaled/pc_time.cpp instead, whose clock runs ZENTOR_SIM_TIME_SCALE times faster, as the simulated
// PC's does; the build picks it for test programs only, so no shipped file carries it.
#include <cstdint>

namespace plat::win {

// The tick count in the program's milliseconds.
uint32_t ProgramTickCount();
// The host milliseconds of a span of the program's milliseconds; INFINITE stays INFINITE.
uint32_t HostMilliseconds(uint32_t programMs);

} // namespace plat::win
