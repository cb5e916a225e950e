// Finding the version section in ELF files of both classes and byte orders, and refusing files
// whose headers point elsewhere than into the file.
#include "platform/elf_section.h"

#include <gtest/gtest.h>

#include <vector>

using plat::elf::ReadSectionOf;

namespace {

// One section to write. The type goes into the header entry as given, so a test can use 8
// (SHT_NOBITS) for a section that has no file data.
struct TestSection {
    std::string name;
    uint32_t type = 1; // SHT_PROGBITS
    std::string contents;
};

struct TestElf {
    bool is64 = true;
    bool bigEndian = false;
    std::vector<TestSection> sections;
};

// A minimal ELF file: header, the sections' contents, the name table, then the section headers
// (a null section first, the name table last).
class ElfWriter {
  public:
    explicit ElfWriter(const TestElf& elf) : elf_(elf) {}

    // Index 0 is the null section, the given sections take 1 onward and the name table comes last,
    // so e_shstrndx is count - 1: with two sections, count is 4 and the name table is index 3.
    std::string Build() {
        const size_t headerSize = elf_.is64 ? 64 : 52;
        const size_t entrySize = elf_.is64 ? 64 : 40;
        // The name table opens with a NUL so that name offset 0, which the all-zero null entry
        // carries, reads as the empty name.
        std::string names(1, '\0');
        std::vector<std::pair<size_t, size_t>> placed; // name offset, contents offset
        // A zero-filled header of the class's size comes first; its fields are patched in once the
        // offsets are known.
        out_.assign(headerSize, '\0');
        for (const TestSection& s : elf_.sections) {
            placed.emplace_back(names.size(), out_.size());
            names += s.name + '\0';
            out_ += s.contents;
        }
        const size_t namesName = names.size();
        names += std::string(".shstrtab") + '\0';
        const size_t namesOffset = out_.size();
        out_ += names;
        const size_t tableOffset = out_.size();
        const size_t count = elf_.sections.size() + 2;

        // Overwrites e_ident bytes 0 to 6: the magic, the class (1 for 32-bit, 2 for 64-bit), the
        // data encoding (1 little, 2 big endian) and version 1.
        out_.replace(0, 7,
                     std::string("\x7F"
                                 "ELF") +
                         char(elf_.is64 ? 2 : 1) + char(elf_.bigEndian ? 2 : 1) + '\1');
        // e_shoff, e_shentsize, e_shnum and e_shstrndx; in the 32-bit header they sit earlier
        // because its address fields are 4 bytes instead of 8.
        if (elf_.is64) {
            Put(0x28, tableOffset, 8);
            Put(0x3A, entrySize, 2);
            Put(0x3C, count, 2);
            Put(0x3E, count - 1, 2);
        } else {
            Put(0x20, tableOffset, 4);
            Put(0x2E, entrySize, 2);
            Put(0x30, count, 2);
            Put(0x32, count - 1, 2);
        }
        // The section table begins at tableOffset, which is the current end of out_, so entries
        // are appended in index order.
        out_ += std::string(entrySize, '\0'); // the null section
        for (size_t i = 0; i < elf_.sections.size(); ++i)
            AddEntry(placed[i].first, elf_.sections[i].type, placed[i].second,
                     elf_.sections[i].contents.size());
        // Type 3 is SHT_STRTAB.
        AddEntry(namesName, 3, namesOffset, names.size());
        return out_;
    }

  private:
    // Writes the low size bytes of value, least significant first, or reversed within the field
    // for big endian; at + size must already lie inside out_.
    void Put(size_t at, uint64_t value, size_t size) {
        for (size_t i = 0; i < size; ++i)
            out_[at + (elf_.bigEndian ? size - 1 - i : i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    // Appends one zeroed section header and fills sh_name, sh_type, sh_offset and sh_size, which
    // are 4 bytes at 16 and 20 in a 32-bit entry and 8 bytes at 24 and 32 in a 64-bit one.
    void AddEntry(size_t name, uint32_t type, uint64_t offset, uint64_t size) {
        const size_t at = out_.size();
        out_ += std::string(elf_.is64 ? 64 : 40, '\0');
        Put(at, name, 4);
        Put(at + 4, type, 4);
        Put(at + (elf_.is64 ? 24 : 16), offset, elf_.is64 ? 8 : 4);
        Put(at + (elf_.is64 ? 32 : 20), size, elf_.is64 ? 8 : 4);
    }

    TestElf elf_;
    std::string out_;
};

const std::string kBlock = "version block bytes";

} // namespace

// The wanted section sits between two others, so reading only the first or last entry cannot pass.
TEST(ElfSection, FindsTheSectionInEveryClassAndByteOrder) {
    for (bool is64 : {false, true})
        for (bool big : {false, true}) {
            const std::string file =
                ElfWriter(
                    {is64, big, {{".text", 1, "code"}, {".versioninfo", 1, kBlock}, {".comment", 1, "c"}}})
                    .Build();
            EXPECT_EQ(ReadSectionOf(file, ".versioninfo", 0xFFFF), kBlock) << is64 << big;
            EXPECT_EQ(ReadSectionOf(file, ".text", 0xFFFF), "code") << is64 << big;
        }
}

TEST(ElfSection, GivesNothingWhenTheSectionIsNotThere) {
    struct Case {
        const char* what;
        TestElf elf;
        size_t maxSize = 0xFFFF;
    };
    // The longer and shorter names check that the whole name must match, not a prefix; the last
    // case allows one byte less than the contents.
    const Case cases[] = {
        {"no such section", {true, false, {{".text", 1, "code"}}}},
        {"a longer name only", {true, false, {{".versioninfo2", 1, kBlock}}}},
        {"a shorter name only", {true, false, {{".version", 1, kBlock}}}},
        {"no file data", {true, false, {{".versioninfo", 8, kBlock}}}},
        {"larger than allowed", {true, false, {{".versioninfo", 1, kBlock}}}, kBlock.size() - 1},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ReadSectionOf(ElfWriter(c.elf).Build(), ".versioninfo", c.maxSize)) << c.what;
    EXPECT_FALSE(ReadSectionOf("MZ not an ELF file at all, just some bytes", ".versioninfo", 0xFFFF));
    EXPECT_FALSE(ReadSectionOf("", ".versioninfo", 0xFFFF));
}

TEST(ElfSection, GivesNothingWhenHeadersPointOutside) {
    const std::string good = ElfWriter({true, false, {{".versioninfo", 1, kBlock}}}).Build();
    // With one section the table holds three 64-byte entries at the end: .versioninfo at table +
    // 64 and the name table at table + 128, where offsets 24 and 32 are sh_offset and sh_size.
    const size_t table = good.size() - 3 * 64; // null, .versioninfo, .shstrtab
    // Patches little-endian bytes into a copy of the good file, which matches its byte order.
    auto with = [&](size_t at, uint64_t value, size_t size) {
        std::string file = good;
        for (size_t i = 0; i < size; ++i)
            file[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return file;
    };
    struct Case {
        const char* what;
        std::string file;
    };
    // With one section e_shnum is 3, so e_shstrndx 3 is one past the last index; 40 is the 32-bit
    // entry size, below the 64 this class needs.
    const Case cases[] = {
        {"section table beyond the end", with(0x28, good.size(), 8)},
        {"section table at a wrapping offset", with(0x28, ~uint64_t{0} - 10, 8)},
        {"section entries too small", with(0x3A, 40, 2)},
        {"no sections", with(0x3C, 0, 2)},
        {"name table index out of range", with(0x3E, 3, 2)},
        {"section contents beyond the end", with(table + 64 + 24, good.size() - 4, 8)},
        {"section size beyond the end", with(table + 64 + 32, good.size(), 8)},
        {"section size wrapping", with(table + 64 + 32, ~uint64_t{0}, 8)},
        {"name table beyond the end", with(table + 128 + 24, good.size(), 8)},
        {"unknown class", with(4, 3, 1)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ReadSectionOf(c.file, ".versioninfo", 0xFFFF)) << c.what;
    // A name pointing past the name table is no match, not an error.
    EXPECT_FALSE(ReadSectionOf(with(table + 64, 0x7FFF, 4), ".versioninfo", 0xFFFF));
    // Every proper prefix, from the empty string up, cuts into the header, the contents or the
    // table and must be refused.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(ReadSectionOf(good.substr(0, n), ".versioninfo", 0xFFFF)) << n;
}
