/*
 * Converts a GUID to and from its braced, lower-case, 38-character text form.
 */
#include "platform/win32/guid_text.h"

#include <cwchar>

namespace plat::win {

std::wstring GuidText(const GUID& g) {
    wchar_t text[40] = {};
    // The form has 38 characters, and the buffer of 40 leaves room for them and the NUL.
    std::swprintf(text, 40, L"{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return text;
}

bool ParseGuid(const std::wstring& text, GUID& g) {
    unsigned long d1 = 0;
    unsigned d2 = 0, d3 = 0, b[8] = {};
    wchar_t end = 0;
    // The final %lc catches the character after the last byte, which must be the closing brace.
    // The count of 12 requires every field, and the size check rejects text longer or shorter than
    // 38 characters.
    if (text.size() != 38 ||
        std::swscanf(text.c_str(), L"{%8lx-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x%lc", &d1, &d2, &d3, &b[0], &b[1],
                     &b[2], &b[3], &b[4], &b[5], &b[6], &b[7], &end) != 12 ||
        end != L'}')
        return false;
    g.Data1 = d1;
    g.Data2 = static_cast<unsigned short>(d2);
    g.Data3 = static_cast<unsigned short>(d3);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = static_cast<unsigned char>(b[i]);
    return true;
}

} // namespace plat::win
