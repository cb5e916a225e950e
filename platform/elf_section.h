#pragma once
// Finding one named section of an ELF file (32 or 64 bits, either byte order) by reading only the
// headers and that section. Pure and OS-neutral: the caller supplies the reads, so a file on disk
// and bytes in memory are searched alike; every offset and size in the headers is checked first.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace plat::elf {

// Reads exactly size bytes at offset into out; false when they are not all there.
using ReadAt = std::function<bool(uint64_t offset, size_t size, std::string& out)>;

// The contents of the section called name; nothing when the file is not ELF, has no such section,
// the section holds no file data, is larger than maxSize, or a header points outside the file.
std::optional<std::string> ReadSection(const ReadAt& read, std::string_view name, size_t maxSize);

// The same over bytes in memory.
std::optional<std::string> ReadSectionOf(std::string_view file, std::string_view name, size_t maxSize);

} // namespace plat::elf
