#include "platform/text.h"

#include <windows.h>

namespace plat {

// The 8-bit code page of a Windows program is the system's ANSI code page: the one in which the
// vendor tools write their files and the console shows what the program prints.
std::wstring Widen(std::string_view narrow) {
    if (narrow.empty())
        return {};
    const int size = static_cast<int>(narrow.size());
    const int chars = ::MultiByteToWideChar(CP_ACP, 0, narrow.data(), size, nullptr, 0);
    if (chars <= 0)
        return {};
    std::wstring wide(static_cast<size_t>(chars), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, narrow.data(), size, wide.data(), chars);
    return wide;
}

std::string Narrow(std::wstring_view wide) {
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    const int bytes = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string narrow(static_cast<size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide.data(), size, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

} // namespace plat
