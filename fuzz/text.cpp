// The text conversions: bytes read from tool files as the 8-bit code page, and UTF-16 units as
// files written for Windows hold them. What survives a round trip is checked.
#include "platform/text.h"
#include "fuzz/scratch_pc.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // Every byte gives at least part of a character: no byte is lost.
    const std::wstring wide = plat::Widen(bytes);
    FUZZ_CHECK(wide.size() <= bytes.size());
    FUZZ_CHECK(bytes.empty() == wide.empty());
    const std::string narrow = plat::Narrow(wide);
    // Characters that came from the bytes come back from their UTF-8 form unchanged.
    FUZZ_CHECK(plat::Widen(narrow) == wide);
    FUZZ_CHECK(plat::FromUtf16(plat::ToUtf16(wide)) == wide);

    // The bytes as UTF-16LE units, lone surrogates included.
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       (static_cast<unsigned char>(bytes[i + 1]) << 8));
    const std::wstring fromUnits = plat::FromUtf16(units);
    FUZZ_CHECK(fromUnits.size() <= units.size());
    FUZZ_CHECK(plat::ToUtf16(fromUnits) == units);
    plat::Narrow(fromUnits);

    const std::wstring lower = plat::AsciiLower(wide);
    FUZZ_CHECK(lower.size() == wide.size());
    FUZZ_CHECK(plat::EqualsNoCase(lower, wide));
    FUZZ_CHECK(plat::EqualsNoCase(plat::AsciiLower(bytes), bytes));
    return 0;
}
