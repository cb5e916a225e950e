#pragma once
// Conversions between the program's wide strings and the platform's 8-bit code page (UTF-8 here),
// and the UTF-16 form that files written for Windows readers use.
#include <string>
#include <string_view>

namespace plat {

std::wstring Widen(std::string_view narrow);
std::string Narrow(std::wstring_view wide);
std::u16string ToUtf16(std::wstring_view wide);
std::wstring FromUtf16(std::u16string_view utf16);

// Lower/upper case of the ASCII letters only, as the command words and file names need.
std::wstring AsciiLower(std::wstring_view text);
std::string AsciiLower(std::string_view text);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);

} // namespace plat
