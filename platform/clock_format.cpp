// The strftime subset of the program's time stamps, written once for every backend: only the
// fields the program uses, so that a stamp reads the same on every platform.
#include "platform/clock.h"

namespace plat {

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

} // namespace plat
