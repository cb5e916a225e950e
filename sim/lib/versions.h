#pragma once
// The dock's version texts: the byte forms the MCU reports and the texts the updater makes of them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zsim {

using PdBytes = std::array<uint8_t, 4>;

// "1.20" or "1.ffffff9a": two hex fields, each taken as its low byte.
std::optional<std::array<uint8_t, 2>> ParseMcu(std::string_view text);
// Three fields set bytes 1..3 (byte 0 becomes 0), four fields set all four; hex, low byte of each.
std::optional<PdBytes> ParsePd(std::string_view text);
// Tbt "43.10": decimal major and minor.
std::optional<std::array<int, 2>> ParseTbt(std::string_view text);

// The canonical stored forms: unsigned bytes.
std::string McuText(const std::array<uint8_t, 2>& b);
std::string PdText(const PdBytes& b);
std::string TbtText(const std::array<int, 2>& v); // "%02d.%02d"

// What the updater reads from DataOutput.bin: every byte signed and widened before "%x".
std::string McuReading(const std::array<uint8_t, 2>& b);
// Four fields when the MCU minor byte, taken as signed, is above 0x26; else the last three.
bool PdLongForm(uint8_t mcuMinor);
std::string PdReading(const PdBytes& b, bool longForm);

} // namespace zsim
