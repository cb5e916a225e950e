/*
 * Converts the program's wide strings, which hold UTF-16 code units, to and from UTF-8 and UTF-16,
 * folds ASCII case and parses small decimal numbers. FromUtf8 decodes each sequence with
 * DecodeUtf8 and appends it with AppendUtf16. ToUtf8 walks wide text with NextCharacter, which
 * joins surrogate pairs, and encodes each character with EncodeUtf8, writing '?' for any element
 * NextCharacter rejects. No helper keeps state between calls.
 */
#include "platform/text.h"

#include <type_traits>

namespace plat {
namespace {

// Decodes one UTF-8 sequence at text[pos]; an invalid byte stands for itself (Latin-1), so that
// bytes read from tool files are never lost.
char32_t DecodeUtf8(std::string_view text, size_t& pos) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        ++pos;
        return lead;
    }
    // The last continuation byte would lie at pos + extra, so a sequence cut off by the end of the
    // text yields its lead byte alone; a two-byte lead as the final byte becomes U+00C0..U+00DF.
    if (pos + extra >= text.size()) {
        ++pos;
        return lead;
    }
    for (int i = 1; i <= extra; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) {
            ++pos;
            return lead;
        }
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    // The smallest character each length may encode, which rejects overlong forms: C0 80 decodes
    // to 0, below 0x80, so 0xC0 stands for itself and 0x80 is read next as a byte of its own.
    const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return lead;
    }
    pos += extra + 1;
    return cp;
}

// Expects a value no larger than 0x10FFFF. A Latin-1 byte from DecodeUtf8 such as 0xE9 takes two
// bytes here: C3 A9.
void EncodeUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Wide strings hold UTF-16 code units on every platform, so that a limit counts the units that
// Windows counts. A character outside the basic plane takes two elements (a surrogate pair).
void AppendUtf16(char32_t cp, std::wstring& out) {
    // For U+1F600: 0x1F600 - 0x10000 = 0xF600, which gives a high half of 0xD800 + 0x3D = 0xD83D
    // and a low half of 0xDC00 + 0x200 = 0xDE00.
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
        cp -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (cp >> 10));
        out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    } else {
        out += static_cast<wchar_t>(cp);
    }
}

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The character at wide[i], joining a surrogate pair (i then moves past its second half). A lone
// surrogate or an element beyond Unicode gives 0xFFFFFFFF.
char32_t NextCharacter(std::wstring_view wide, size_t& i) {
    // Going through the unsigned type keeps a negative element, where wchar_t is signed, from
    // sign-extending. It turns into a value above 0x10FFFF, which is rejected below.
    const auto unit = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(wide[i]));
    if (IsHighSurrogate(unit) && i + 1 < wide.size()) {
        const auto next = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(wide[i + 1]));
        if (IsLowSurrogate(next)) {
            ++i;
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            return 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
        }
    }
    if (IsHighSurrogate(unit) || IsLowSurrogate(unit) || unit > 0x10FFFF)
        return 0xFFFFFFFF;
    return unit; // an element beyond 0xFFFF (a 32-bit literal) still names its character
}

} // namespace

std::wstring FromUtf8(std::string_view narrow) {
    std::wstring out;
    out.reserve(narrow.size());
    for (size_t pos = 0; pos < narrow.size();)
        AppendUtf16(DecodeUtf8(narrow, pos), out);
    return out;
}

std::string ToUtf8(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    // When NextCharacter joins a pair it moves i to the second half, and the loop's ++i then steps
    // past it.
    for (size_t i = 0; i < wide.size(); ++i) {
        const char32_t cp = NextCharacter(wide, i);
        EncodeUtf8(cp == 0xFFFFFFFF ? U'?' : cp, out);
    }
    return out;
}

std::u16string ToUtf16(std::wstring_view wide) {
    std::u16string out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        const auto unit = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(wide[i]));
        // Only elements above 0xFFFF are split into a pair here. Every other element is copied as
        // it is, surrogate halves and lone surrogates included.
        if (unit > 0xFFFF) {
            const char32_t cp = NextCharacter(wide, i);
            std::wstring pair;
            AppendUtf16(cp == 0xFFFFFFFF ? U'?' : cp, pair);
            for (wchar_t half : pair)
                out += static_cast<char16_t>(half);
        } else {
            out += static_cast<char16_t>(unit);
        }
    }
    return out;
}

// One element per unit, with no joining: surrogate pairs stay two elements, as wide strings hold
// them.
std::wstring FromUtf16(std::u16string_view utf16) {
    std::wstring out;
    out.reserve(utf16.size());
    for (char16_t unit : utf16)
        out += static_cast<wchar_t>(unit);
    return out;
}

std::wstring AsciiLower(std::wstring_view text) {
    std::wstring out(text);
    for (auto& ch : out)
        if (ch >= L'A' && ch <= L'Z')
            ch = static_cast<wchar_t>(ch - L'A' + L'a');
    return out;
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (auto& ch : out)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    // Different lengths return false before any lowered copy is made. Only A to Z are folded, so
    // accented letters compare by their exact value.
    return a.size() == b.size() && AsciiLower(a) == AsciiLower(b);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && AsciiLower(a) == AsciiLower(b);
}

// Leading zeros are accepted, so "007" gives 7. A sign, a space or any other character gives
// nothing.
std::optional<int> ParseWholeNumber(std::wstring_view text, int max) {
    if (text.empty())
        return std::nullopt;
    int value = 0;
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        value = value * 10 + (c - L'0');
        // Checked after every digit: with max 100, "101" fails at its third digit.
        if (value > max)
            return std::nullopt;
    }
    return value;
}

} // namespace plat
