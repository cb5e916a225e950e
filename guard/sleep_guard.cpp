/*
 * Holds off sleep through one KeepAwake shared by both calls; a second hold, or a release with
 * nothing held, returns early.
 */
#include "guard/sleep_guard.h"

#include "log/debug_log.h"
#include "platform/power.h"

namespace {

// Created on first use and kept for the rest of the process.
plat::KeepAwake& SleepHold() {
    static plat::KeepAwake hold;
    return hold;
}

} // namespace

void HoldOffSleep() {
    if (SleepHold().Held())
        return;
    if (SleepHold().Hold(L"Updating the dock's firmware"))
        DebugLog(L"Sleep held off while the dock is updated");
    else
        DebugLog(L"The computer could not be kept from sleeping during the update");
}

void ReleaseSleepHold() {
    if (!SleepHold().Held())
        return;
    SleepHold().Release();
    DebugLog(L"Sleep allowed again");
}
