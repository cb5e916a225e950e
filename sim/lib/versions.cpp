/*
 * Converts the dock's version texts to bytes and back. HexFields splits dot-separated hex fields
 * for MCU and PD, the Tbt version is two decimals, the Text functions print unsigned bytes, and
 * the Reading functions sign-extend each byte before printing, as the updater does.
 */
#include "sim/lib/versions.h"

#include "platform/format.h"

#include <charconv>
#include <vector>

namespace zsim {
namespace {

std::optional<std::vector<uint8_t>> HexFields(std::string_view text) {
    std::vector<uint8_t> out;
    while (true) {
        const size_t dot = text.find('.');
        const std::string_view field = text.substr(0, dot);
        uint32_t value = 0;
        // The whole field must parse as hex within 32 bits, so an empty field, a sign or a 0x
        // prefix fails; only the low byte is kept, so "ffffff9a" gives 0x9a.
        const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value, 16);
        if (field.empty() || ec != std::errc() || end != field.data() + field.size())
            return std::nullopt;
        out.push_back(static_cast<uint8_t>(value & 0xFF));
        if (dot == std::string_view::npos)
            return out;
        text.remove_prefix(dot + 1);
    }
}

int Signed(uint8_t b) {
    return static_cast<int8_t>(b);
}

} // namespace

std::optional<std::array<uint8_t, 2>> ParseMcu(std::string_view text) {
    const auto f = HexFields(text);
    if (!f || f->size() != 2)
        return std::nullopt;
    return std::array<uint8_t, 2>{(*f)[0], (*f)[1]};
}

std::optional<PdBytes> ParsePd(std::string_view text) {
    const auto f = HexFields(text);
    if (!f || f->size() < 3 || f->size() > 4)
        return std::nullopt;
    if (f->size() == 3)
        return PdBytes{0, (*f)[0], (*f)[1], (*f)[2]};
    return PdBytes{(*f)[0], (*f)[1], (*f)[2], (*f)[3]};
}

std::optional<std::array<int, 2>> ParseTbt(std::string_view text) {
    const size_t dot = text.find('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    std::array<int, 2> v{};
    const std::string_view parts[2] = {text.substr(0, dot), text.substr(dot + 1)};
    for (int i = 0; i < 2; ++i) {
        const auto [end, ec] = std::from_chars(parts[i].data(), parts[i].data() + parts[i].size(), v[i], 10);
        // Each part must be all decimal digits within 0 to 99: "43.10" gives {43, 10}, while
        // "100.1" fails, as does "1.2.3", whose minor part "2.3" is not all digits.
        if (parts[i].empty() || ec != std::errc() || end != parts[i].data() + parts[i].size() || v[i] < 0 ||
            v[i] > 99)
            return std::nullopt;
    }
    return v;
}

std::string McuText(const std::array<uint8_t, 2>& b) {
    return FmtA("%x.%x", b[0], b[1]);
}

std::string PdText(const PdBytes& b) {
    return FmtA("%x.%x.%02x.%02x", b[0], b[1], b[2], b[3]);
}

std::string TbtText(const std::array<int, 2>& v) {
    return FmtA("%02d.%02d", v[0], v[1]);
}

std::string McuReading(const std::array<uint8_t, 2>& b) {
    // Bytes of 0x80 and above become negative ints and print as eight hex digits: {0x01, 0x9a}
    // reads "1.ffffff9a".
    return FmtA("%x.%x", Signed(b[0]), Signed(b[1]));
}

bool PdLongForm(uint8_t mcuMinor) {
    // Example: minor 0x27 gives the long form and 0x26 the short; any minor of 0x80 or above is
    // negative and so short.
    return Signed(mcuMinor) > 0x26;
}

std::string PdReading(const PdBytes& b, bool longForm) {
    if (longForm)
        return FmtA("%x.%x.%02x.%02x", Signed(b[0]), Signed(b[1]), Signed(b[2]), Signed(b[3]));
    return FmtA("%x.%x.%02x", Signed(b[1]), Signed(b[2]), Signed(b[3]));
}

} // namespace zsim
