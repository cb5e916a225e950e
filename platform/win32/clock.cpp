#include "platform/clock.h"

#include "platform/win32/console_events.h"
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

// A console event that comes meanwhile is handed to the program, and the sleep goes on.
void SleepMs(uint32_t milliseconds) {
    // Counted on the program's clock, which a test build runs scaled.
    const uint32_t started = GetTickCount();
    for (;;) {
        const uint32_t elapsed = GetTickCount() - started;
        if (elapsed >= milliseconds)
            return;
        const DWORD wait = win::HostMilliseconds(milliseconds - elapsed);
        const HANDLE console = win::ConsoleEventSignal();
        if (!console) {
            ::Sleep(wait);
            return;
        }
        if (::WaitForSingleObject(console, wait) != WAIT_OBJECT_0)
            return;
        win::RunPendingConsoleEvents();
    }
}

} // namespace plat
