#include "platform/buffer_query.h"

#include <vector>

namespace plat {
namespace {

// A buffer of this many tries is enough for an answer that changes between the size and the read;
// one that keeps growing is given up.
constexpr int kTries = 4;

std::wstring TextOf(const std::vector<uint8_t>& buffer, uint32_t sizeBytes) {
    std::wstring text;
    const size_t bytes = sizeBytes < buffer.size() ? sizeBytes : buffer.size();
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        const wchar_t unit = static_cast<wchar_t>(buffer[i] | (buffer[i + 1] << 8));
        if (unit == 0)
            break;
        text += unit;
    }
    return text;
}

} // namespace

std::optional<std::wstring> QueryWideText(const BufferQuery& query, uint32_t firstBytes, uint32_t maxBytes) {
    uint32_t capacity = firstBytes & ~1u;
    for (int attempt = 0; attempt < kTries && capacity >= 2; ++attempt) {
        // Two more bytes than the call is told of: the text always ends, even when it fills the buffer.
        std::vector<uint8_t> buffer(capacity + 2, 0);
        uint32_t size = capacity;
        if (query(buffer.data(), size))
            return TextOf(buffer, capacity);
        // Some calls leave the size they need in sizeBytes; the documented way is to ask without a buffer.
        uint32_t needed = size > capacity ? size : 0;
        uint32_t asked = 0;
        if (query(nullptr, asked) && asked > needed)
            needed = asked;
        if (needed <= capacity || needed > maxBytes)
            return std::nullopt;
        capacity = (needed + 1) & ~1u;
    }
    return std::nullopt;
}

} // namespace plat
