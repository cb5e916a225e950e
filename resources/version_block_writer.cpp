/*
 * Builds the binary VS_VERSIONINFO block as a little-endian byte string. Node assembles each node
 * around a six-byte placeholder header, which it overwrites once the node's full length is known.
 * BuildVersionBlock works from the bottom up: the string nodes, then the string table,
 * StringFileInfo, the VarFileInfo with its Translation list when there are translations, and last
 * the root that holds the fixed info. A node too long for the format's 16-bit lengths makes the
 * whole build return nothing.
 */
#include "resources/version_block_writer.h"

#include "platform/text.h"

namespace verwrite {
namespace {

// Writes the low 16 bits, least significant byte first, and drops higher bits; 0x04B0 appends 0xB0
// then 0x04.
void PutU16(std::string& out, uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// Writing the low half first keeps the whole value little-endian: 0xFEEF04BD becomes BD 04 EF FE.
void PutU32(std::string& out, uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

// Alignment is counted from the start of the string being built. Every child starts at a multiple
// of four inside its parent, and the root starts at zero, so these offsets stay aligned in the
// whole block.
void PadTo4(std::string& out) {
    while (out.size() % 4 != 0)
        out += '\0';
}

// UTF-16LE with its terminating NUL; the count of code units, NUL included, goes to units.
std::string Utf16z(std::wstring_view text, size_t* units = nullptr) {
    std::string out;
    // The unit count is in UTF-16 code units, so a character outside the Basic Multilingual Plane
    // counts as two.
    const std::u16string utf16 = plat::ToUtf16(text);
    for (char16_t unit : utf16)
        PutU16(out, unit);
    PutU16(out, 0);
    if (units)
        *units = utf16.size() + 1;
    return out;
}

// One node: header, key, its value aligned on 32 bits, then each child aligned on 32 bits. The
// length covers everything up to the end of the last child, without padding after it.
std::optional<std::string> Node(std::wstring_view key, std::string_view value, size_t valueLength, bool text,
                                const std::vector<std::string>& children) {
    // These six zero bytes hold the places of total length, value length and type until the size
    // is known.
    std::string out(6, '\0');
    out += Utf16z(key);
    // An empty value adds no padding of its own, so the first child follows the key after the same
    // alignment.
    if (!value.empty()) {
        PadTo4(out);
        out += value;
    }
    for (const std::string& child : children) {
        PadTo4(out);
        out += child;
    }
    // Both header fields are 16-bit, so either length above 0xFFFF fails the node, and its callers
    // pass that failure up.
    if (out.size() > 0xFFFF || valueLength > 0xFFFF)
        return std::nullopt;
    std::string header;
    PutU16(header, static_cast<uint32_t>(out.size()));
    PutU16(header, static_cast<uint32_t>(valueLength));
    PutU16(header, text ? 1 : 0);
    // The header is exactly six bytes, so this replacement leaves the node's size unchanged.
    out.replace(0, 6, header);
    return out;
}

std::string FixedInfo(const VersionResource& r) {
    std::string out;
    for (uint32_t field : {0xFEEF04BDu, 0x00010000u, uint32_t(r.fileVersion[0]) << 16 | r.fileVersion[1],
                           uint32_t(r.fileVersion[2]) << 16 | r.fileVersion[3],
                           uint32_t(r.productVersion[0]) << 16 | r.productVersion[1],
                           uint32_t(r.productVersion[2]) << 16 | r.productVersion[3], r.fileFlagsMask,
                           r.fileFlags, r.fileOS, r.fileType, r.fileSubtype, 0u, 0u})
        PutU32(out, field);
    return out;
}

} // namespace

std::optional<VersionNumbers> ParseVersionNumbers(std::wstring_view text) {
    VersionNumbers numbers{};
    size_t i = 0;
    for (size_t part = 0; part < numbers.size(); ++part) {
        if (part > 0) {
            if (i >= text.size() || text[i] != L'.')
                return std::nullopt;
            ++i;
        }
        const size_t start = i;
        uint32_t value = 0;
        // A part reads at most five digits, so the value stays at or below 99999 and cannot
        // overflow before the range check. "65536" fails that check, and "123456" stops after five
        // digits and then fails on the separator.
        while (i < text.size() && text[i] >= L'0' && text[i] <= L'9' && i - start < 5) {
            value = value * 10 + static_cast<uint32_t>(text[i] - L'0');
            ++i;
        }
        // An empty part, as in "1..2.3", fails here.
        if (i == start || value > 0xFFFF)
            return std::nullopt;
        numbers[part] = static_cast<uint16_t>(value);
    }
    // Trailing text, as in "1.2.3.4.5", fails here.
    if (i != text.size())
        return std::nullopt;
    return numbers;
}

std::optional<std::string> BuildVersionBlock(const VersionResource& resource) {
    std::vector<std::string> strings;
    for (const auto& [name, value] : resource.strings) {
        size_t units = 0;
        // A string's value length counts UTF-16 units with the NUL: "1.0" gives 4, not its 8
        // bytes.
        const std::string text = Utf16z(value, &units);
        auto node = Node(name, text, units, true, {});
        if (!node)
            return std::nullopt;
        strings.push_back(std::move(*node));
    }
    auto table = Node(resource.stringTable, {}, 0, true, strings);
    if (!table)
        return std::nullopt;
    std::vector<std::string> rootChildren;
    auto stringFileInfo = Node(L"StringFileInfo", {}, 0, true, {*table});
    if (!stringFileInfo)
        return std::nullopt;
    rootChildren.push_back(std::move(*stringFileInfo));
    if (!resource.translations.empty()) {
        std::string list;
        for (const Translation& t : resource.translations) {
            PutU16(list, t.language);
            PutU16(list, t.codePage);
        }
        // Here the value length is in bytes: one language and code page pair gives 4.
        auto var = Node(L"Translation", list, list.size(), false, {});
        if (!var)
            return std::nullopt;
        auto varFileInfo = Node(L"VarFileInfo", {}, 0, true, {*var});
        if (!varFileInfo)
            return std::nullopt;
        rootChildren.push_back(std::move(*varFileInfo));
    }
    const std::string fixed = FixedInfo(resource);
    // The root's value is the 52-byte fixed info, and its children follow that value.
    return Node(L"VS_VERSION_INFO", fixed, fixed.size(), false, rootChildren);
}

} // namespace verwrite
