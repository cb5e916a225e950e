#include "platform/version_block.h"

#include "platform/text.h"

#include <algorithm>
#include <vector>

namespace plat::verblock {
namespace {

constexpr size_t kHeaderSize = 6; // wLength, wValueLength, wType

size_t Align4(size_t offset) {
    return (offset + 3) & ~size_t{3};
}

uint16_t U16At(std::string_view bytes, size_t offset) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                 (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}

uint32_t U32At(std::string_view bytes, size_t offset) {
    return U16At(bytes, offset) | (static_cast<uint32_t>(U16At(bytes, offset + 2)) << 16);
}

wchar_t FoldAscii(uint32_t c) {
    return static_cast<wchar_t>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

// One node of the tree, as offsets into the block. Offsets count from the start of the block,
// which is where the 32-bit alignment of the format is measured from.
struct Node {
    size_t start = 0, end = 0;           // end excludes the padding before a following sibling
    size_t keyStart = 0, keyUnits = 0;   // the key without its NUL
    size_t valueStart = 0, valueEnd = 0; // clipped to the node
    size_t childrenStart = 0;
    bool text = false;
};

// The node at offset, which must lie wholly within [offset, limit).
std::optional<Node> NodeAt(std::string_view block, size_t offset, size_t limit) {
    if (offset > limit || limit - offset < kHeaderSize)
        return std::nullopt;
    const size_t length = U16At(block, offset);
    if (length < kHeaderSize || length > limit - offset)
        return std::nullopt;
    Node node;
    node.start = offset;
    node.end = offset + length;
    const size_t valueLength = U16At(block, offset + 2);
    node.text = U16At(block, offset + 4) == 1;
    node.keyStart = offset + kHeaderSize;
    size_t p = node.keyStart;
    while (true) {
        if (node.end - p < 2)
            return std::nullopt; // the key runs out of the node without its NUL
        if (U16At(block, p) == 0)
            break;
        p += 2;
    }
    node.keyUnits = (p - node.keyStart) / 2;
    node.valueStart = Align4(p + 2);
    const size_t valueBytes = node.text ? valueLength * 2 : valueLength;
    // A value longer than its node is cut at the node's end: some writers count text in bytes.
    node.valueStart = std::min(node.valueStart, node.end);
    node.valueEnd = std::min(node.valueStart + valueBytes, node.end);
    node.childrenStart = Align4(node.valueStart + valueBytes);
    return node;
}

bool KeyIs(std::string_view block, const Node& node, std::wstring_view name) {
    if (node.keyUnits != name.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (FoldAscii(U16At(block, node.keyStart + 2 * i)) != FoldAscii(static_cast<uint32_t>(name[i])))
            return false;
    return true;
}

std::vector<std::wstring_view> Components(std::wstring_view path) {
    std::vector<std::wstring_view> parts;
    size_t i = 0;
    while (i < path.size()) {
        const size_t next = path.find(L'\\', i);
        const size_t end = next == std::wstring_view::npos ? path.size() : next;
        if (end > i)
            parts.push_back(path.substr(i, end - i));
        i = end + 1;
    }
    return parts;
}

} // namespace

std::optional<NodeValue> FindValue(std::string_view block, std::wstring_view subBlock) {
    auto node = NodeAt(block, 0, block.size());
    if (!node || !KeyIs(block, *node, L"VS_VERSION_INFO"))
        return std::nullopt;
    for (std::wstring_view name : Components(subBlock)) {
        std::optional<Node> found;
        size_t offset = node->childrenStart;
        while (offset < node->end) {
            const auto child = NodeAt(block, offset, node->end);
            if (!child)
                return std::nullopt;
            if (KeyIs(block, *child, name)) {
                found = child;
                break;
            }
            offset = Align4(child->end);
        }
        if (!found)
            return std::nullopt;
        node = found;
    }
    return NodeValue{block.substr(node->valueStart, node->valueEnd - node->valueStart), node->text};
}

std::wstring TextOf(std::string_view utf16le) {
    std::u16string units;
    for (size_t i = 0; i + 1 < utf16le.size(); i += 2) {
        const char16_t unit = U16At(utf16le, i);
        if (unit == 0)
            break;
        units += unit;
    }
    return FromUtf16(units);
}

std::optional<FixedInfo> ParseFixedInfo(std::string_view bytes) {
    if (bytes.size() < kFixedInfoSize || U32At(bytes, 0) != kFixedSignature)
        return std::nullopt;
    FixedInfo info;
    uint32_t* const fields[] = {&info.structVersion,    &info.fileVersionMS,    &info.fileVersionLS,
                                &info.productVersionMS, &info.productVersionLS, &info.fileFlagsMask,
                                &info.fileFlags,        &info.fileOS,           &info.fileType,
                                &info.fileSubtype,      &info.fileDateMS,       &info.fileDateLS};
    size_t offset = 4;
    for (uint32_t* field : fields) {
        *field = U32At(bytes, offset);
        offset += 4;
    }
    return info;
}

} // namespace plat::verblock
