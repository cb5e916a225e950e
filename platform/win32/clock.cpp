#include "platform/clock.h"

#include "platform/win32/console_events.h"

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

std::wstring FormatLocalTime(const LocalTime& t, std::wstring_view format) {
    std::wstring out;
    const auto number = [&out](int value, int digits) {
        std::wstring text = std::to_wstring(value < 0 ? -value : value);
        if (text.size() < static_cast<size_t>(digits))
            text.insert(0, static_cast<size_t>(digits) - text.size(), L'0');
        if (value < 0)
            out += L'-';
        out += text;
    };
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != L'%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        switch (format[++i]) {
        case L'Y':
            number(t.year, 4);
            break;
        case L'm':
            number(t.month, 2);
            break;
        case L'd':
            number(t.day, 2);
            break;
        case L'H':
            number(t.hour, 2);
            break;
        case L'M':
            number(t.minute, 2);
            break;
        case L'S':
            number(t.second, 2);
            break;
        case L'%':
            out += L'%';
            break;
        default:
            out += L'%';
            out += format[i];
        }
    }
    return out;
}

uint32_t GetTickCount() {
    return ::GetTickCount();
}

// A console event that comes meanwhile is handed to the program, and the sleep goes on.
void SleepMs(uint32_t milliseconds) {
    const DWORD started = ::GetTickCount();
    for (;;) {
        const DWORD elapsed = ::GetTickCount() - started;
        if (elapsed >= milliseconds)
            return;
        const HANDLE console = win::ConsoleEventSignal();
        if (!console) {
            ::Sleep(milliseconds - elapsed);
            return;
        }
        if (::WaitForSingleObject(console, milliseconds - elapsed) != WAIT_OBJECT_0)
            return;
        win::RunPendingConsoleEvents();
    }
}

} // namespace plat
