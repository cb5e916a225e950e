#pragma once
// The window's messages as the Windows waits see them: the waits block in MsgWaitForMultipleObjects
// on the thread's own message queue (QS_ALLINPUT) while a source is set, and dispatch through the
// source's routine, which takes what waits in the queue without blocking. The window backend makes
// one beside its window and hands it to SetMessageSource.
#include "platform/spawn.h"

namespace plat {

struct MessageSource {
    void (*dispatchPending)() = nullptr;
};

} // namespace plat
