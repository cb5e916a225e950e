#include "platform/text.h"

namespace plat {

// The simulated PC's 8-bit code page is UTF-8: the encoding of Linux file names, terminals and
// the files the simulator writes.
std::wstring Widen(std::string_view narrow) {
    return FromUtf8(narrow);
}

std::string Narrow(std::wstring_view wide) {
    return ToUtf8(wide);
}

} // namespace plat
