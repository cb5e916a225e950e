#pragma once
// Local time, the millisecond tick count and sleeping.
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

struct LocalTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

LocalTime GetLocalTime();
// Seconds on the local clock, for measuring how long something took.
int64_t LocalSeconds();
// Formats with the strftime fields %Y %m %d %H %M %S (and %%); other text is copied.
std::wstring FormatLocalTime(const LocalTime& t, std::wstring_view format);

uint32_t GetTickCount();
void SleepMs(uint32_t milliseconds);

} // namespace plat
