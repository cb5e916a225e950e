#pragma once
// The program's wide strings hold UTF-16 code units on every platform, whatever the width of
// wchar_t: a character outside the basic plane takes two elements, and a limit of n characters
// counts what Windows counts. Conversions to and from 8-bit text use the platform's 8-bit code
// page, which the backend chooses; the UTF-8 and UTF-16 forms of files for other readers are fixed.
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The 8-bit code page of the platform, as the backend defines it.
std::wstring Widen(std::string_view narrow);
std::string Narrow(std::wstring_view wide);

// UTF-8 whatever the code page. A byte that starts no valid sequence stands for itself (Latin-1),
// so that no byte is lost; a lone surrogate becomes '?'.
std::wstring FromUtf8(std::string_view utf8);
std::string ToUtf8(std::wstring_view wide);
// UTF-16 code units, as files for Windows readers hold them.
std::u16string ToUtf16(std::wstring_view wide);
std::wstring FromUtf16(std::u16string_view utf16);

// Lower/upper case of the ASCII letters only, as the command words and file names need.
std::wstring AsciiLower(std::wstring_view text);
std::string AsciiLower(std::string_view text);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);

// Decimal digits only, standing for a number no larger than max (such as a percentage); nothing for
// any other text, an empty one included.
std::optional<int> ParseWholeNumber(std::wstring_view text, int max);

} // namespace plat
