#pragma once
// Writing the version information of a program: the binary block (VS_VERSIONINFO) exactly as a
// Windows resource compiler lays it out, from the program's version description.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace verwrite {

using VersionNumbers = std::array<uint16_t, 4>;

struct Translation {
    uint16_t language = 0;
    uint16_t codePage = 0;
};

struct VersionResource {
    VersionNumbers fileVersion{};
    VersionNumbers productVersion{};
    uint32_t fileFlagsMask = 0x3F; // VS_FFI_FILEFLAGSMASK
    uint32_t fileFlags = 0;
    uint32_t fileOS = 0x00040004; // VOS_NT_WINDOWS32
    uint32_t fileType = 1;        // VFT_APP
    uint32_t fileSubtype = 0;
    std::wstring stringTable = L"040904b0";
    std::vector<std::pair<std::wstring, std::wstring>> strings; // name and value, in this order
    std::vector<Translation> translations;                      // none: no VarFileInfo at all
};

// "2024.5.7.0": exactly four decimal numbers of 16 bits each.
std::optional<VersionNumbers> ParseVersionNumbers(std::wstring_view text);

// The block; nothing when it would not fit the 16-bit lengths of the format.
std::optional<std::string> BuildVersionBlock(const VersionResource& resource);

} // namespace verwrite
