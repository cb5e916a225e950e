#pragma once
// The window's messages as the Linux waits see them: a descriptor that becomes readable when a
// message is pending, and the routine that dispatches pending messages without blocking. A window
// backend on Linux makes one and hands it to SetMessageSource.
#include "platform/spawn.h"

namespace plat {

struct MessageSource {
    int fd = -1;
    void (*dispatchPending)() = nullptr;
};

} // namespace plat
