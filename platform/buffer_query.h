#pragma once
// Texts from calls that fill a caller's buffer and, asked without one, tell the size the answer needs
// (the power manager's device database is one): the buffer grows to the size asked for, so that a
// long answer is read whole instead of being taken for the end of the list.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace plat {

// One call: buffer of sizeBytes bytes, or nullptr to learn the size; sizeBytes is in and out.
// False when the call fails (or, for nullptr, when there is nothing to tell).
using BufferQuery = std::function<bool(uint8_t* buffer, uint32_t& sizeBytes)>;

// The UTF-16LE text the query writes (up to its NUL or the size it reports), starting with a buffer
// of firstBytes and growing it as the query asks, up to maxBytes. Nothing when the query fails with
// a buffer as large as it asks for (the answer is not there), or asks for more than maxBytes.
std::optional<std::wstring> QueryWideText(const BufferQuery& query, uint32_t firstBytes, uint32_t maxBytes);

} // namespace plat
