/*
 * The real clock: the tick count as it is and every span unchanged.
 */
#include "platform/win32/pc_time.h"

#include <windows.h>

namespace plat::win {

uint32_t ProgramTickCount() {
    return ::GetTickCount();
}

uint32_t HostMilliseconds(uint32_t programMs) {
    return programMs;
}

} // namespace plat::win
