#pragma once
// How the tools' read-outs become version texts, apart from any file access.
#include <cstdint>
#include <string>
#include <string_view>

// The Thunderbolt NVM version from the "VER" text: major and minor taken from the decimal text
// exactly (a minor above 10 is divided by 10). major 0 means the read-out failed.
struct TbtNvmVersion {
    int major = 0;
    int minor = 0;
    std::wstring text; // "%02d.%02d"
};
TbtNvmVersion ParseTbtNvmVersion(std::wstring_view ver);

// MCU and PD versions from the first 10 bytes of DataOutput.bin (missing bytes read as 0).
struct McuPdVersion {
    bool invalid = false; // the read-out starts with 0x66
    std::wstring mcu;
    std::wstring pd;
    bool pdLongFormat = false;
};
McuPdVersion ParseDataOutput(std::string_view bytes);

// The DP hub version from the first bytes of update.log: up to the first backslash, at most
// 11 bytes, with leading 'V', 'e' and 'r' letters stripped.
std::wstring ParseDpHubVersion(std::string_view firstBytes);

// The comparison rule: the decimal digits among the first n characters of each text, read as
// single-precision numbers. With rollback allowed a component is marked when both are equal.
bool VersionNeedsUpdate(int n, const std::wstring& current, const std::wstring& package, bool allowRollback);
