/*
 * Builds the two case tables that pin down profile-file behaviour, along with helpers that turn
 * wide text into UTF-16 file bytes with a byte order mark. Each ReadCase row gives optional file
 * bytes, a section and key to ask for, the string expected back through a buffer of bufferChars
 * characters, and optionally the integer expected. Each WriteCase row gives optional starting
 * bytes, the section, key and value to write, the exact bytes the file must hold afterwards, and
 * optionally a read-back string that differs from the value. Both functions build new vectors on
 * every call, so each runner gets its own rows.
 */
#pragma once
// The profile rules as tables of cases: the unit test of the simulated PC's profile calls runs them,
// and the Windows build runs the very same rows through the system's own profile calls.
#include "platform/text.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace profilecases {

using namespace std::string_literals;

// UTF-16 bytes with the byte order mark, little-endian as Windows programs write profile files, or
// big-endian.
inline std::string Utf16File(std::wstring_view text, bool little = true) {
    // The order mark comes before any text, so an empty text still yields a two-byte file, like
    // the write row that starts from a lone FE FF.
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    // Each UTF-16 unit from plat::ToUtf16 becomes exactly two bytes, so the result is 2 bytes plus
    // twice the unit count.
    for (char16_t u : plat::ToUtf16(text)) {
        // Splits the unit into its two bytes: for U+20AC, low is 0xAC and high is 0x20.
        const char low = static_cast<char>(u & 0xFF);
        const char high = static_cast<char>(u >> 8);
        // Little-endian puts the low byte first (AC 20), big-endian the high byte first (20 AC).
        out += little ? low : high;
        out += little ? high : low;
    }
    return out;
}

// The same bytes with the FE FF mark and the high byte of each unit first.
inline std::string Utf16BeFile(std::wstring_view text) {
    return Utf16File(text, false);
}

// One read row: what the file holds, what is asked for, and what the string and integer reads must
// return.
struct ReadCase {
    const char* what;
    std::optional<std::string> contents; // nothing: the file does not exist
    // Section and key may hold an embedded NUL when built with the s suffix; the last read row
    // expects the name to end there.
    std::wstring section;
    std::wstring key;
    std::wstring expected;               // the string read with default "dflt  " and 64 characters
    std::optional<int> expectedInt = {}; // the integer read with default 77, when the row checks it
    // Buffer size in characters, counting the terminating NUL, so 5 keeps "1234" and 1 keeps
    // nothing; the default is cut the same way, 3 giving "df".
    size_t bufferChars = 64;
};

// Read with default "dflt  " (and 77 for the integer) from "test.ini" in the Windows directory.
inline std::vector<ReadCase> ReadCases() {
    // Rows whose contents hold NUL bytes use the s suffix, because building a std::string from a
    // plain char pointer stops at the first NUL. The expected default is "dflt" rather than "dflt
    // ", so trailing blanks of the default do not come back. Integer rows keep only the low 32
    // bits as a signed value: 4294967295 gives -1, 0x100000002D gives 0x2D = 45, and 0b1 followed
    // by 32 zeros and 11 is 2^34 + 3, which gives 3. Rows that leave expectedInt empty, such as
    // the buffer rows, do not check the integer.
    return {
        {"section and key names ignore case", "[Misc]\r\nHubMode=fast\r\n", L"MISC", L"hubmode", L"fast"},
        {"names and values are trimmed", "  [ Misc ]  \r\n\t Key \t=  some value \t\r\n", L"Misc", L"Key",
         L"some value"},
        {"double quotes come off", "[S]\r\nk=\"  spaced  \"\r\n", L"S", L"k", L"  spaced  "},
        {"single quotes come off", "[S]\r\nk='x'\r\n", L"S", L"k", L"x"},
        {"unmatched quotes stay", "[S]\r\nk=\"x'\r\n", L"S", L"k", L"\"x'"},
        {"a lone quote stays", "[S]\r\nk=\"\r\n", L"S", L"k", L"\""},
        {"';' starts a comment", "[S]\r\n  ;k=1\r\n", L"S", L"k", L"dflt", 77},
        {"'#' is an ordinary character", "[S]\r\n#k=1\r\n", L"S", L"#k", L"1", 1},
        {"a line without '=' is no key", "[S]\r\nk\r\n", L"S", L"k", L"dflt", 77},
        {"the value may hold '='", "[S]\r\nk=a=b\r\n", L"S", L"k", L"a=b"},
        {"LF line ends", "[A]\nx=1\n[S]\nk=lf\n", L"S", L"k", L"lf"},
        {"CR line ends", "[A]\rx=1\r[S]\rk=cr\r", L"S", L"k", L"cr"},
        {"a key of another section is not found", "[A]\r\nk=1\r\n[S]\r\nj=2\r\n", L"S", L"k", L"dflt", 77},
        {"keys before any section belong to none", "k=1\r\n[S]\r\n", L"S", L"k", L"dflt", 77},
        {"the first key of a name wins", "[S]\r\nk=first\r\nK=second\r\n", L"S", L"k", L"first"},
        {"the first section of a name wins, no merging", "[S]\r\na=1\r\n[B]\r\n[s]\r\nk=2\r\n", L"S", L"k",
         L"dflt", 77},
        {"an empty value is found and empty", "[S]\r\nk=\r\n", L"S", L"k", L"", 77},
        {"the buffer holds n-1 characters", "[S]\r\nk=123456789\r\n", L"S", L"k", L"1234", {}, 5},
        {"the default is cut to the buffer too", "[S]\r\n", L"S", L"k", L"df", {}, 3},
        {"a buffer of one character holds nothing", "[S]\r\nk=abc\r\n", L"S", L"k", L"", {}, 1},
        {"missing file gives the default", std::nullopt, L"S", L"k", L"dflt", 77},
        {"missing section gives the default", "[T]\r\nk=1\r\n", L"S", L"k", L"dflt", 77},
        {"integer: leading blanks and digits", "[S]\r\nk=  12abc\r\n", L"S", L"k", L"12abc", 12},
        {"integer: minus sign", "[S]\r\nk=-1\r\n", L"S", L"k", L"-1", -1},
        {"integer: plus sign", "[S]\r\nk=+1\r\n", L"S", L"k", L"+1", 1},
        {"integer: a letter first gives 0", "[S]\r\nk=x12\r\n", L"S", L"k", L"x12", 0},
        {"integer: quotes come off first", "[S]\r\nk=\"42\"\r\n", L"S", L"k", L"42", 42},
        {"integer: 32 bits wrap", "[S]\r\nk=4294967295\r\n", L"S", L"k", L"4294967295", -1},
        {"UTF-8 with byte order mark", "\xEF\xBB\xBF[S]\r\nk=gr\xC3\xBC\xC3\x9F\r\n", L"S", L"k",
         L"gr\u00FC\u00DF"},
        {"UTF-8 without byte order mark", "[S]\r\nk=\xE2\x82\xAC\r\n", L"S", L"k", L"\u20AC"},
        {"UTF-16LE with byte order mark", Utf16File(L"[S]\r\nk=\u20ACuro\r\n[T]\r\nk=2\r\n"), L"s", L"K",
         L"\u20ACuro"},
        {"UTF-16BE with byte order mark", Utf16BeFile(L"[S]\r\nk=\u20AC\xD83D\xDE00\r\n[T]\r\nk=2\r\n"), L"s",
         L"K", L"\u20AC\xD83D\xDE00"},
        {"UTF-16BE integer", Utf16BeFile(L"[S]\r\nk=0x2D\r\n"), L"S", L"k", L"0x2D", 45},

        {"integer: 0x prefix", "[configuration]\r\nUpdateWaitTime_UsbHub=0x2D\r\n", L"configuration",
         L"UpdateWaitTime_UsbHub", L"0x2D", 45},
        {"integer: blanks before the prefix", "[S]\r\nk=\" 0x2D\"\r\n", L"S", L"k", L" 0x2D", 45},
        {"integer: hex digits in either case", "[S]\r\nk=0xfF\r\n", L"S", L"k", L"0xfF", 255},
        {"integer: hex ends at a letter beyond f", "[S]\r\nk=0x1Fh\r\n", L"S", L"k", L"0x1Fh", 31},
        {"integer: 0o prefix", "[S]\r\nk=0o17\r\n", L"S", L"k", L"0o17", 15},
        {"integer: octal ends at 8", "[S]\r\nk=0o178\r\n", L"S", L"k", L"0o178", 15},
        {"integer: 0b prefix", "[S]\r\nk=0b101\r\n", L"S", L"k", L"0b101", 5},
        {"integer: binary ends at 2", "[S]\r\nk=0b1012\r\n", L"S", L"k", L"0b1012", 5},
        {"integer: a leading zero alone is still decimal", "[S]\r\nk=010\r\n", L"S", L"k", L"010", 10},
        {"integer: upper-case 0X is no prefix", "[S]\r\nk=0X2D\r\n", L"S", L"k", L"0X2D", 0},
        {"integer: upper-case 0O is no prefix", "[S]\r\nk=0O17\r\n", L"S", L"k", L"0O17", 0},
        {"integer: upper-case 0B is no prefix", "[S]\r\nk=0B1\r\n", L"S", L"k", L"0B1", 0},
        {"integer: minus sign before a prefix", "[S]\r\nk=-0x10\r\n", L"S", L"k", L"-0x10", -16},
        {"integer: plus sign before a prefix", "[S]\r\nk=+0b11\r\n", L"S", L"k", L"+0b11", 3},
        {"integer: a blank after the sign ends it", "[S]\r\nk=- 0x10\r\n", L"S", L"k", L"- 0x10", 0},
        {"integer: a sign after the prefix ends it", "[S]\r\nk=0x-5\r\n", L"S", L"k", L"0x-5", 0},
        {"integer: 0x without digits", "[S]\r\nk=0x\r\n", L"S", L"k", L"0x", 0},
        {"integer: 0x with no hex digit after it", "[S]\r\nk=0xg1\r\n", L"S", L"k", L"0xg1", 0},
        {"integer: 0b without digits", "[S]\r\nk=0b\r\n", L"S", L"k", L"0b", 0},
        {"integer: hex 32 bits wrap", "[S]\r\nk=0xFFFFFFFF\r\n", L"S", L"k", L"0xFFFFFFFF", -1},
        {"integer: hex beyond 32 bits keeps the low bits", "[S]\r\nk=0x100000002D\r\n", L"S", L"k",
         L"0x100000002D", 45},
        {"integer: binary beyond 32 bits keeps the low bits",
         "[S]\r\nk=0b1" + std::string(32, '0') + "11\r\n", L"S", L"k",
         L"0b1" + std::wstring(32, L'0') + L"11", 3},

        {"a NUL ends the value", "[S]\r\nk=1.2.3\0\0\0\0\r\nj=2\r\n"s, L"S", L"k", L"1.2.3"},
        {"NUL padding at the end of the file", "[S]\r\nk=12\0\0\0\0"s, L"S", L"k", L"12", 12},
        {"text after a NUL is not part of the value",
         "[S]\r\nk=12\0"
         "34\r\n"s,
         L"S", L"k", L"12", 12},
        {"a key after a NUL-padded line is found", "[S]\r\nj=1\0\0\0\r\nk=2\r\n"s, L"S", L"k", L"2", 2},
        {"quotes come off after the cut at a NUL", "[S]\r\nk=\"v 1\"\0\0\r\n"s, L"S", L"k", L"v 1"},
        {"blanks before a NUL stay", "[S]\r\nk=ab  \0\0\r\n"s, L"S", L"k", L"ab  "},
        {"a value that starts with a NUL is empty", "[S]\r\nk=\0\0\0\r\n"s, L"S", L"k", L"", 77},
        {"a NUL ends a UTF-16 value", Utf16File(L"[S]\r\nk=0x2D\0\0\0\r\n"s), L"S", L"k", L"0x2D", 45},
        {"a NUL ends a UTF-16BE value", Utf16BeFile(L"[S]\r\nk=1.2\0\0x\r\n"s), L"S", L"k", L"1.2"},
        {"a name asked for ends at a NUL", "[S]\r\nk=1\r\n", L"S", L"k\0junk"s, L"1", 1},
    };
}

// One write row: the file before, the write asked for, and the exact bytes the file must hold
// afterwards.
struct WriteCase {
    const char* what;
    std::optional<std::string> before; // nothing: the file does not exist
    std::wstring section;
    std::wstring key;
    // May hold an embedded NUL; the last write row expects the written value to stop there.
    std::wstring value;
    // Compared byte for byte, so line ends, byte order marks and NUL padding all count.
    std::string after;
    // Left empty, the read must return the value itself; it is set when the value stops at a NUL
    // and reads back shorter.
    std::optional<std::wstring> readBack = {}; // what is read afterwards, when not the value
};

// Written to "SpiFlash.ini" in the Windows directory, then read back.
inline std::vector<WriteCase> WriteCases() {
    // In these rows a new key follows the last key line of its section, ahead of comments and
    // blank lines, and ends in CR LF even in an LF file. A new section is added at the end, and a
    // CR LF is first added to a last line that has none. A replaced line is rewritten as key=value
    // with the key spelled as in the file, and its old blanks and NUL padding are dropped. Every
    // other byte stays as it was, including the encoding, its order mark and bytes that are not
    // valid text.
    return {
        {"a new file: no byte order mark, CR LF", std::nullopt, L"TargetID_U3", L"Key1", L"0",
         "[TargetID_U3]\r\nKey1=0\r\n"},
        {"a new key goes after the last key of its section", "[A]\nx=1\n; note\n\n[B]\ny=2\n", L"a", L"z",
         L"3", "[A]\nx=1\nz=3\r\n; note\n\n[B]\ny=2\n"},
        {"a new key in a section without keys follows its header", "[A]\r\n\r\n[B]\r\n", L"A", L"k", L"v",
         "[A]\r\nk=v\r\n\r\n[B]\r\n"},
        {"a new key after a last line without line end", "[A]\r\nx=1", L"A", L"k", L"v",
         "[A]\r\nx=1\r\nk=v\r\n"},
        {"a new section goes at the end", "[A]\nx=1\n", L"New", L"k", L"v", "[A]\nx=1\n[New]\r\nk=v\r\n"},
        {"a new section after a last line without line end", "[A]\nx=1", L"New", L"k", L"v",
         "[A]\nx=1\r\n[New]\r\nk=v\r\n"},
        {"a value is replaced in place, other lines byte for byte",
         "; head\r\n[A]\n  X = old \r\nother = 1\r\n[B]\rX=b\r", L"a", L"x", L"new",
         "; head\r\n[A]\nX=new\r\nother = 1\r\n[B]\rX=b\r"},
        {"the first section of a name takes the write", "[A]\r\nx=1\r\n[a]\r\nx=2\r\n", L"A", L"x", L"9",
         "[A]\r\nx=9\r\n[a]\r\nx=2\r\n"},
        {"bytes that are no UTF-8 survive", "[A]\r\nraw=\xFF\xFE\x80\r\n", L"A", L"k", L"\u00FC",
         "[A]\r\nraw=\xFF\xFE\x80\r\nk=\xC3\xBC\r\n"},
        {"a UTF-8 byte order mark stays", "\xEF\xBB\xBF[A]\r\nx=1\r\n", L"A", L"x", L"2",
         "\xEF\xBB\xBF[A]\r\nx=2\r\n"},
        {"a UTF-16LE file stays UTF-16LE", Utf16File(L"[A]\r\nx=1\r\n"), L"A", L"y", L"\u20AC",
         Utf16File(L"[A]\r\nx=1\r\ny=\u20AC\r\n")},
        {"a UTF-16LE value is replaced in place", Utf16File(L"[A]\r\nx=1\r\n[B]\r\n"), L"a", L"X",
         L"\xD83D\xDE00", Utf16File(L"[A]\r\nx=\xD83D\xDE00\r\n[B]\r\n")},
        {"a UTF-16BE file stays UTF-16BE", Utf16BeFile(L"[A]\r\nx=1\r\n"), L"A", L"y", L"\u20AC",
         Utf16BeFile(L"[A]\r\nx=1\r\ny=\u20AC\r\n")},
        {"a UTF-16BE value is replaced in place", Utf16BeFile(L"[A]\r\nx=1\r\n[B]\r\n"), L"a", L"X",
         L"\xD83D\xDE00", Utf16BeFile(L"[A]\r\nx=\xD83D\xDE00\r\n[B]\r\n")},
        {"a UTF-16BE file gets a new section", Utf16BeFile(L"[A]\r\nx=1"), L"TargetID_U3", L"21090820", L"0",
         Utf16BeFile(L"[A]\r\nx=1\r\n[TargetID_U3]\r\n21090820=0\r\n")},
        {"a UTF-16BE file of only its byte order mark", "\xFE\xFF", L"A", L"k", L"v",
         Utf16BeFile(L"[A]\r\nk=v\r\n")},
        {"a UTF-16 unit that is no character survives", Utf16File(L"[A]\r\nraw=\xD800\r\n"), L"A", L"k", L"v",
         Utf16File(L"[A]\r\nraw=\xD800\r\nk=v\r\n")},
        {"a UTF-8 file stays UTF-8", "[A]\r\nx=gr\xC3\xBC\r\n", L"A", L"y", L"\u20AC",
         "[A]\r\nx=gr\xC3\xBC\r\ny=\xE2\x82\xAC\r\n"},
        {"NUL padding of other lines survives", "[A]\r\nv=1.2\0\0\r\nx=1\r\n\0\0"s, L"A", L"x", L"2",
         "[A]\r\nv=1.2\0\0\r\nx=2\r\n\0\0"s},
        {"NUL padding of a UTF-16 file survives", Utf16BeFile(L"[A]\r\nv=1.2\0\0\r\n"s), L"A", L"x", L"2",
         Utf16BeFile(L"[A]\r\nv=1.2\0\0\r\nx=2\r\n"s)},
        {"a padded value is replaced whole", "[A]\r\nv=1.2\0\0\r\n"s, L"A", L"v", L"1.3", "[A]\r\nv=1.3\r\n"},
        {"a value to write ends at a NUL", "[A]\r\n", L"A", L"v", L"1.2\0pad"s, "[A]\r\nv=1.2\r\n", L"1.2"},
    };
}

} // namespace profilecases
