/*
 * Finds a section by name in an ELF image through reads the caller supplies. The identification
 * bytes choose the 32- or 64-bit layout and the byte order, and the file header locates the
 * section table. The section-name table is read once, then section headers are read in turn until
 * a name matches. A read that fails or falls outside the file ends the search with nothing.
 */
#include "platform/elf_section.h"

namespace plat::elf {
namespace {

constexpr uint32_t kNoBits = 8;             // SHT_NOBITS: the section occupies no file space
constexpr uint32_t kExtendedIndex = 0xFFFF; // SHN_XINDEX
constexpr uint64_t kMaxSections = 0x10000;  // far beyond any program; keeps the table read bounded
constexpr size_t kMaxNameTable = 1 << 20;

// Multi-byte fields in the file's own byte order.
struct Fields {
    bool bigEndian = false;
    // Assembles size bytes from offset, least significant first unless bigEndian: bytes 01 02 with
    // size 2 give 0x0201 little-endian and 0x0102 big-endian. The caller must hold at least
    // offset+size bytes.
    uint64_t At(std::string_view bytes, size_t offset, size_t size) const {
        uint64_t value = 0;
        for (size_t i = 0; i < size; ++i) {
            const uint64_t byte = static_cast<unsigned char>(bytes[offset + i]);
            value |= byte << (8 * (bigEndian ? size - 1 - i : i));
        }
        return value;
    }
};

// Where the fields of the file header and of a section header lie, per class.
struct Layout {
    // Offsets of the file-header fields (shoff through shstrndx) and, after entrySize, of the
    // fields within one section header; wordSize is the width of the address-sized fields.
    size_t headerSize, shoff, shoffSize, shentsize, shnum, shstrndx;
    size_t entrySize, name, type, link, offset, size, wordSize;
};
constexpr Layout kElf32{0x34, 0x20, 4, 0x2E, 0x30, 0x32, 40, 0, 4, 24, 16, 20, 4};
constexpr Layout kElf64{0x40, 0x28, 8, 0x3A, 0x3C, 0x3E, 64, 0, 4, 40, 24, 32, 8};

struct Section {
    uint32_t name = 0, type = 0, link = 0;
    uint64_t offset = 0, size = 0;
};

} // namespace

std::optional<std::string> ReadSection(const ReadAt& read, std::string_view name, size_t maxSize) {
    std::string ident;
    if (!read(0, 16, ident) || ident.compare(0, 4,
                                             "\x7F"
                                             "ELF") != 0)
        return std::nullopt;
    // By the ELF standard the class is 1 for 32-bit and 2 for 64-bit, and the data byte is 1 for
    // little-endian and 2 for big-endian.
    const int elfClass = ident[4], data = ident[5];
    if ((elfClass != 1 && elfClass != 2) || (data != 1 && data != 2))
        return std::nullopt;
    const Layout& l = elfClass == 1 ? kElf32 : kElf64;
    const Fields f{data == 2};
    std::string header;
    if (!read(0, l.headerSize, header))
        return std::nullopt;
    const uint64_t tableOffset = f.At(header, l.shoff, l.shoffSize);
    const uint64_t entrySize = f.At(header, l.shentsize, 2);
    uint64_t count = f.At(header, l.shnum, 2);
    uint64_t namesIndex = f.At(header, l.shstrndx, 2);
    // No file is near 2^48 bytes; the bound keeps offset arithmetic below from wrapping.
    if (tableOffset == 0 || tableOffset > (uint64_t{1} << 48) || entrySize < l.entrySize)
        return std::nullopt;

    std::string entry;
    auto sectionAt = [&](uint64_t index) -> std::optional<Section> {
        // Refusing indexes past kMaxSections keeps index*entrySize near 2^32 at most, far from
        // wrapping with the bounded table offset. Only the class's own entry size is read even
        // when entries are larger.
        if (index > kMaxSections || !read(tableOffset + index * entrySize, l.entrySize, entry))
            return std::nullopt;
        return Section{static_cast<uint32_t>(f.At(entry, l.name, 4)),
                       static_cast<uint32_t>(f.At(entry, l.type, 4)),
                       static_cast<uint32_t>(f.At(entry, l.link, 4)), f.At(entry, l.offset, l.wordSize),
                       f.At(entry, l.size, l.wordSize)};
    };
    // Files with very many sections keep the true count and name-table index in section 0.
    if (count == 0 || namesIndex == kExtendedIndex) {
        const auto first = sectionAt(0);
        if (!first)
            return std::nullopt;
        if (count == 0)
            count = first->size;
        if (namesIndex == kExtendedIndex)
            namesIndex = first->link;
    }
    // After this, namesIndex names an existing section; a count of 0 taken from section 0 fails
    // here for any index.
    if (count > kMaxSections || namesIndex >= count)
        return std::nullopt;

    const auto namesSection = sectionAt(namesIndex);
    std::string names;
    if (!namesSection || namesSection->type == kNoBits || namesSection->size > kMaxNameTable ||
        !read(namesSection->offset, static_cast<size_t>(namesSection->size), names))
        return std::nullopt;
    // Section 0 is the null section and is skipped. A name offset past the table or without a NUL
    // only skips that section, while an unreadable header ends the search.
    for (uint64_t i = 1; i < count; ++i) {
        const auto section = sectionAt(i);
        if (!section)
            return std::nullopt;
        if (section->name >= names.size())
            continue;
        const size_t nameEnd = names.find('\0', section->name);
        if (nameEnd == std::string::npos ||
            std::string_view(names).substr(section->name, nameEnd - section->name) != name)
            continue;
        std::string contents;
        if (section->type == kNoBits || section->size > maxSize ||
            !read(section->offset, static_cast<size_t>(section->size), contents))
            return std::nullopt;
        return contents;
    }
    return std::nullopt;
}

std::optional<std::string> ReadSectionOf(std::string_view file, std::string_view name, size_t maxSize) {
    return ReadSection(
        [file](uint64_t offset, size_t size, std::string& out) {
            // Written so offset+size is never computed: in a 100-byte file, offset 90 with size 20
            // fails because 20 exceeds the 10 bytes left.
            if (offset > file.size() || size > file.size() - offset)
                return false;
            out.assign(file.substr(static_cast<size_t>(offset), size));
            return true;
        },
        name, maxSize);
}

} // namespace plat::elf
