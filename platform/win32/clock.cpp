#include "platform/clock.h"

#include "platform/win32/pc_time.h"

#include <windows.h>

namespace plat {

LocalTime GetLocalTime() {
    SYSTEMTIME st{};
    ::GetLocalTime(&st);
    return LocalTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

int64_t LocalSeconds() {
    SYSTEMTIME st{};
    ::GetLocalTime(&st);
    FILETIME ft{};
    if (!::SystemTimeToFileTime(&st, &ft))
        return 0;
    const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<int64_t>(ticks / 10000000ULL); // 100-ns units since 1601
}

uint32_t GetTickCount() {
    return win::ProgramTickCount();
}

void SleepMs(uint32_t milliseconds) {
    ::Sleep(win::HostMilliseconds(milliseconds));
}

} // namespace plat
