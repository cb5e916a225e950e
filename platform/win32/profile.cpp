/*
 * Reads and writes single keys of an ini file through the Win32 private-profile calls, naming the
 * file, section and key on each call.
 */
#include "platform/profile.h"

#include <vector>
#include <windows.h>

namespace plat {

std::wstring ReadProfileText(const std::wstring& section, const std::wstring& key,
                             const std::wstring& defaultValue, size_t bufferChars, const std::wstring& file) {
    if (bufferChars == 0)
        return {};
    // The buffer size is capped so that it fits the DWORD the call takes.
    const DWORD size = bufferChars > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(bufferChars);
    std::vector<wchar_t> buffer(size, L'\0');
    const DWORD n = ::GetPrivateProfileStringW(section.c_str(), key.c_str(), defaultValue.c_str(),
                                               buffer.data(), size, file.c_str());
    // When the value is cut, the call returns size - 1. With bufferChars 10 and a longer value, n
    // is 9 and the text keeps 9 characters; the cap keeps the string inside the buffer in any
    // case.
    return std::wstring(buffer.data(), n < size ? n : size - 1);
}

int ReadProfileInt(const std::wstring& section, const std::wstring& key, int defaultValue,
                   const std::wstring& file) {
    // GetPrivateProfileIntW returns a UINT, and the cast gives the int the callers work with; a
    // missing key yields the default.
    return static_cast<int>(
        ::GetPrivateProfileIntW(section.c_str(), key.c_str(), defaultValue, file.c_str()));
}

bool WriteProfileText(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                      const std::wstring& file) {
    return ::WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != 0;
}

} // namespace plat
