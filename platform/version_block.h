#pragma once
// Reading a version-information block (VS_VERSIONINFO with its StringFileInfo and VarFileInfo
// children) the way VerQueryValueW answers a sub-block path. Pure and OS-neutral: the bytes may
// come from anywhere, so every length in them is checked before it is followed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat::verblock {

// The value of one node: its bytes inside the block, and whether the node declares text
// (UTF-16LE, value length counted in characters) or binary data (counted in bytes).
struct NodeValue {
    std::string_view bytes;
    bool text = false;
};

// The value of the node that subBlock names: "\" (or "") the root's fixed part,
// "\VarFileInfo\Translation", "\StringFileInfo\040904b0\FileVersion". Components are separated
// by backslashes and matched without regard to (ASCII) case. Nothing when the block is not a
// version block, does not hold the node, or is malformed anywhere on the way to it.
std::optional<NodeValue> FindValue(std::string_view block, std::wstring_view subBlock);

// A text value as a string: UTF-16LE up to the first NUL or the end of the bytes.
std::wstring TextOf(std::string_view utf16le);

// VS_FIXEDFILEINFO, the root's value.
struct FixedInfo {
    uint32_t structVersion = 0;
    uint32_t fileVersionMS = 0, fileVersionLS = 0;
    uint32_t productVersionMS = 0, productVersionLS = 0;
    uint32_t fileFlagsMask = 0, fileFlags = 0;
    uint32_t fileOS = 0, fileType = 0, fileSubtype = 0;
    uint32_t fileDateMS = 0, fileDateLS = 0;
};
inline constexpr uint32_t kFixedSignature = 0xFEEF04BD;
inline constexpr size_t kFixedInfoSize = 52;

// Nothing unless the bytes hold a whole VS_FIXEDFILEINFO with its signature.
std::optional<FixedInfo> ParseFixedInfo(std::string_view bytes);

} // namespace plat::verblock
