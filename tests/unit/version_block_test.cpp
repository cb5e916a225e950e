// The version block: the writer's layout, the walker's answers, and its refusal of damaged blocks.
#include "platform/text.h"
#include "platform/version_block.h"
#include "resources/version_block_writer.h"
#include "resources/version_rc_writer.h"

#include <gtest/gtest.h>

#include <random>

using namespace plat::verblock;
using verwrite::BuildVersionBlock;
using verwrite::VersionResource;

namespace {

// The translation pair 0x0409, 0x04B0 names the string table "040904b0" that kTable addresses;
// 0x04B0 is 1200 in decimal, as the rc test expects.
VersionResource Sample() {
    VersionResource r;
    r.fileVersion = {2024, 5, 7, 0};
    r.productVersion = {2, 1, 0, 0};
    r.strings = {{L"CompanyName", L"Tarvix"},
                 {L"FileDescription", L"Orvana Thunderbolt 3 Dock Varo_Vantra Dock Firmware update tool"},
                 {L"FileVersion", L"2024.5.7.0"},
                 {L"InternalName", L"Zentor FW update tool"},
                 {L"OriginalFilename", L"Zentor FW update tool"},
                 {L"ProductName", L"Orvana Thunderbolt 3 Dock Varo_Vantra Dock Firmware update tool"},
                 {L"ProductVersion", L"2.1.0.0"}};
    r.translations = {{0x0409, 0x04B0}};
    return r;
}

// A refused build fails the current test through EXPECT and yields an empty block, so the caller
// continues and its own checks fail too.
std::string Block(const VersionResource& r = Sample()) {
    const auto block = BuildVersionBlock(r);
    EXPECT_TRUE(block.has_value());
    return block.value_or("");
}

// Reads a little-endian 16-bit field whose low byte is at position at; both at and at + 1 must lie
// inside bytes.
uint16_t U16(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                 static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// Writes a 16-bit field little-endian in place, which the damage tests use to change header
// lengths.
void SetU16(std::string& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

// Offset of a node by its key, found as UTF-16LE text followed by its NUL (the header is 6 before).
size_t NodeOffset(const std::string& block, const std::wstring& key) {
    // Each character becomes its low byte followed by a zero byte, which spells UTF-16LE only for
    // characters below 0x100, as every key passed here is. The two extra zero bytes are the key's
    // terminator, and the first match in the block is taken.
    std::string pattern;
    for (wchar_t c : key) {
        pattern += static_cast<char>(c);
        pattern += '\0';
    }
    pattern += std::string(2, '\0');
    const size_t at = block.find(pattern);
    EXPECT_NE(at, std::string::npos) << plat::Narrow(key);
    return at - 6;
}

// Gives nullopt when the walker finds no node, otherwise the value read as text up to its first
// NUL.
std::optional<std::wstring> Text(const std::string& block, const std::wstring& path) {
    const auto value = FindValue(block, path);
    if (!value)
        return std::nullopt;
    return TextOf(value->bytes);
}

// The trailing backslash lets a key be appended directly to form a full string path.
const std::wstring kTable = L"\\StringFileInfo\\040904b0\\";

} // namespace

TEST(VersionBlockWriter, LaysOutNodesAsTheResourceCompilerDoes) {
    // Offsets and lengths worked out by hand: every node starts on 32 bits, a length stops at the
    // end of the node's last byte, a parent's length covers the padding between its children.
    VersionResource r;
    r.fileVersion = {1, 2, 3, 4};
    r.productVersion = {5, 6, 7, 8};
    r.strings = {{L"A", L"B"}};
    r.translations = {{0x0409, 0x04B0}};
    const std::string block = Block(r);
    ASSERT_EQ(block.size(), 236u);
    struct Node {
        size_t offset;
        uint16_t length, valueLength, type;
    };
    // Worked for the "A" node: a 6-byte header at 152 and "A" plus its NUL, 4 bytes, end at 162.
    // Padding to 164 puts the value "B" plus NUL, 4 bytes, at 164..168. That gives a length of 168
    // - 152 = 16 and a value length of 2 characters.
    const Node nodes[] = {
        {0, 236, 52, 0}, // VS_VERSION_INFO: key ends at 38, fixed part at 40..92
        {92, 76, 0, 1},  // StringFileInfo
        {128, 40, 0, 1}, // 040904b0
        {152, 16, 2, 1}, // "A" = "B": value counted in characters, NUL included
        {168, 68, 0, 1}, // VarFileInfo: key ends at 198
        {200, 36, 4, 0}, // Translation: value counted in bytes
    };
    for (const Node& n : nodes) {
        EXPECT_EQ(U16(block, n.offset), n.length) << n.offset;
        EXPECT_EQ(U16(block, n.offset + 2), n.valueLength) << n.offset;
        EXPECT_EQ(U16(block, n.offset + 4), n.type) << n.offset;
    }
    // The block's last four bytes are the translation value, 0x0409 then 0x04B0, each stored low
    // byte first.
    EXPECT_EQ(block.substr(232, 4), std::string("\x09\x04\xB0\x04", 4));
}

TEST(VersionBlockWriter, FixedPartRepeatsTheVersionNumbers) {
    const std::string block = Block(); // the answer points into it
    const auto fixed = FindValue(block, L"\\");
    ASSERT_TRUE(fixed);
    EXPECT_FALSE(fixed->text);
    const auto info = ParseFixedInfo(fixed->bytes);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->structVersion, 0x00010000u);
    // The most significant word packs major << 16 | minor, and the least significant packs build
    // << 16 | revision; for 2024.5.7.0 these are 2024 << 16 | 5 and 7 << 16.
    EXPECT_EQ(info->fileVersionMS, (2024u << 16) | 5);
    EXPECT_EQ(info->fileVersionLS, 7u << 16);
    EXPECT_EQ(info->productVersionMS, (2u << 16) | 1);
    EXPECT_EQ(info->productVersionLS, 0u);
    EXPECT_EQ(info->fileOS, 0x00040004u); // VOS_NT_WINDOWS32
    EXPECT_EQ(info->fileType, 1u);        // VFT_APP
    // A fixed part one byte short is refused, and so is a zero-filled one of the full size, so
    // ParseFixedInfo checks the content, not only the size.
    EXPECT_FALSE(ParseFixedInfo(fixed->bytes.substr(0, kFixedInfoSize - 1)));
    EXPECT_FALSE(ParseFixedInfo(std::string(kFixedInfoSize, '\0')));
}

TEST(VersionBlockWriter, RefusesWhatTheLengthsCannotHold) {
    VersionResource r = Sample();
    // 40000 characters take 80000 bytes as UTF-16, beyond what a 16-bit length field can hold, so
    // the build must give nothing rather than truncate a length.
    r.strings.emplace_back(L"Comments", std::wstring(40000, L'x'));
    EXPECT_FALSE(BuildVersionBlock(r));
}

TEST(VersionBlockWriter, ParsesFourSixteenBitNumbers) {
    struct Case {
        const wchar_t* text;
        std::optional<verwrite::VersionNumbers> numbers;
    };
    // Each of exactly four fields must be digits only, with no sign, blank or empty field, and
    // must fit in 16 bits. "01" is accepted, but a seven-digit field is refused even though its
    // value is 1.
    const Case cases[] = {
        {L"2024.5.7.0", verwrite::VersionNumbers{2024, 5, 7, 0}},
        {L"01.02.03.04", verwrite::VersionNumbers{1, 2, 3, 4}},
        {L"65535.65535.0.0", verwrite::VersionNumbers{65535, 65535, 0, 0}},
        {L"65536.0.0.0", std::nullopt},
        {L"1.2.3", std::nullopt},
        {L"1.2.3.4.5", std::nullopt},
        {L"1..2.3", std::nullopt},
        {L"1.2.3.4 ", std::nullopt},
        {L"-1.2.3.4", std::nullopt},
        {L"a.b.c.d", std::nullopt},
        {L"0000001.2.3.4", std::nullopt},
        {L"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(verwrite::ParseVersionNumbers(c.text), c.numbers) << plat::Narrow(c.text);
}

TEST(VersionRcWriter, WritesOneVersionInfoStatement) {
    VersionResource r = Sample();
    r.strings.emplace_back(L"Comments", L"say \"hi\" C:\\x");
    // In the rc text a double quote is doubled and a backslash doubled, as the Comments line
    // shows.
    const std::string rc = verwrite::BuildVersionRc(r);
    for (const char* line : {"1 VERSIONINFO\n", "FILEVERSION 2024,5,7,0\n", "PRODUCTVERSION 2,1,0,0\n",
                             "FILEOS 0x40004L\n", "FILETYPE 0x1L\n", "        BLOCK \"040904b0\"\n",
                             "            VALUE \"CompanyName\", \"Tarvix\"\n",
                             "            VALUE \"Comments\", \"say \"\"hi\"\" C:\\\\x\"\n",
                             "        VALUE \"Translation\", 0x409, 1200\n"})
        EXPECT_NE(rc.find(line), std::string::npos) << line << "\n" << rc;
    // Four BEGIN and four END lines are expected, so each block the writer opens is closed once;
    // END is searched with its newline.
    size_t begins = 0, ends = 0;
    for (size_t at = rc.find("BEGIN"); at != std::string::npos; at = rc.find("BEGIN", at + 1))
        ++begins;
    for (size_t at = rc.find("END\n"); at != std::string::npos; at = rc.find("END\n", at + 1))
        ++ends;
    EXPECT_EQ(begins, 4u);
    EXPECT_EQ(ends, 4u);
}

TEST(VersionBlockWalker, AnswersSubBlockPathsLikeVerQueryValue) {
    const std::string block = Block();
    struct Case {
        const wchar_t* path;
        std::optional<std::wstring> text;
    };
    // Keys match without regard to case, empty path components are skipped, and the leading
    // backslash is optional. A key must match whole, and a value must be found in the table and
    // block that hold it.
    const Case cases[] = {
        {L"\\StringFileInfo\\040904b0\\CompanyName", L"Tarvix"},
        {L"\\StringFileInfo\\040904b0\\FileVersion", L"2024.5.7.0"},
        {L"\\StringFileInfo\\040904b0\\ProductVersion", L"2.1.0.0"},
        {L"\\StringFileInfo\\040904b0\\OriginalFilename", L"Zentor FW update tool"},
        {L"\\stringfileinfo\\040904B0\\PRODUCTVERSION", L"2.1.0.0"},   // keys match without case
        {L"StringFileInfo\\\\040904b0\\FileVersion\\", L"2024.5.7.0"}, // empty components are skipped
        {L"\\StringFileInfo\\040904b0\\Company", std::nullopt},        // whole keys only
        {L"\\StringFileInfo\\040904b0\\CompanyNameX", std::nullopt},
        {L"\\StringFileInfo\\040704b0\\FileVersion", std::nullopt},
        {L"\\StringFileInfo\\040904b0\\Comments", std::nullopt},
        {L"\\VarFileInfo\\040904b0\\FileVersion", std::nullopt},
        {L"\\FileVersion", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(block, c.path), c.text) << plat::Narrow(c.path);

    // Translation is binary, so text is false and the bytes are the raw language and code page.
    const auto translation = FindValue(block, L"\\VarFileInfo\\Translation");
    ASSERT_TRUE(translation);
    EXPECT_FALSE(translation->text);
    EXPECT_EQ(translation->bytes, std::string("\x09\x04\xB0\x04", 4));
    const auto table = FindValue(block, L"\\StringFileInfo\\040904b0");
    ASSERT_TRUE(table);
    // The string table node carries no value of its own, so its bytes are empty.
    EXPECT_TRUE(table->bytes.empty());
    // The empty path gives the root, whose value is the fixed part.
    const auto root = FindValue(block, L"");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->bytes.size(), kFixedInfoSize);
}

TEST(VersionBlockWalker, TextStopsAtTheFirstNul) {
    struct Case {
        std::string bytes;
        std::wstring text;
    };
    // Units are read low byte first until a zero unit. An odd last byte is dropped. 3D D8 00 DE
    // are the units 0xD83D and 0xDE00, the pair for U+1F600.
    const Case cases[] = {
        {std::string("A\0B\0", 4), L"AB"},
        {std::string("A\0\0\0B\0", 6), L"A"},
        {std::string("A\0B", 3), L"A"}, // a lone last byte is no character
        {std::string("", 0), L""},
        {std::string("\x3D\xD8\x00\xDE", 4), plat::FromUtf16(u"\U0001F600")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextOf(c.bytes), c.text);
}

TEST(VersionBlockWalker, CutsAValueLongerThanItsNodeAtTheNode) {
    // Some writers count a string's value in bytes; the text is still there, and nothing beyond.
    std::string block = Block();
    const size_t company = NodeOffset(block, L"CompanyName");
    // "Tarvix" with its NUL is 7 units, or 14 bytes. A value length of 14 read as characters
    // reaches past the node's end, and the walker must cut it there and still reach later
    // siblings.
    SetU16(block, company + 2, 14);
    EXPECT_EQ(Text(block, kTable + L"CompanyName"), L"Tarvix");
    EXPECT_EQ(Text(block, kTable + L"ProductVersion"), L"2.1.0.0");
}

TEST(VersionBlockWalker, GivesNothingForDamagedBlocks) {
    const std::string good = Block();
    struct Case {
        const char* what;
        std::wstring key; // the node whose header is changed ("" the root)
        size_t field;     // 0 wLength, 2 wValueLength
        uint16_t value;
    };
    // The root key ends at 6 + 32 = 38, so a root length of 36 cuts off the key's two-byte NUL. A
    // length of 5 is shorter than the 6-byte header. A zero length could never advance the walk to
    // the next node.
    const Case cases[] = {
        {"root longer than the block", L"", 0, static_cast<uint16_t>(good.size() + 1)},
        {"root shorter than a header", L"", 0, 5},
        {"root without its key's NUL", L"", 0, 36},
        {"string table beyond its parent", L"040904b0", 0, 0xFFFF},
        {"string beyond its parent", L"CompanyName", 0, 0x2000},
        {"string of length zero", L"CompanyName", 0, 0},
        {"string table children beyond the table", L"040904b0", 2, 0x4000},
    };
    for (const Case& c : cases) {
        std::string block = good;
        // An empty key means the root, whose header starts at 0; field 0 or 2 selects the length
        // or the value length.
        SetU16(block, (c.key.empty() ? 0 : NodeOffset(block, c.key)) + c.field, c.value);
        EXPECT_FALSE(FindValue(block, kTable + L"FileVersion")) << c.what;
        EXPECT_FALSE(FindValue(block, kTable + L"ProductVersion")) << c.what;
    }
    std::string renamed = good;
    // Byte 6 is the low byte of the key's first character, so the key no longer reads
    // VS_VERSION_INFO.
    renamed[6] = 'W'; // "WS_VERSION_INFO": not a version block
    EXPECT_FALSE(FindValue(renamed, L"\\"));
}

TEST(VersionBlockWalker, GivesNothingForEveryTruncation) {
    const std::string good = Block();
    // Every prefix from empty to one byte short is tried, and each must give nothing for all three
    // paths.
    for (size_t n = 0; n < good.size(); ++n) {
        const std::string cut = good.substr(0, n);
        for (const wchar_t* path :
             {L"\\", L"\\VarFileInfo\\Translation", L"\\StringFileInfo\\040904b0\\FileVersion"})
            EXPECT_FALSE(FindValue(cut, path)) << n << " " << plat::Narrow(path);
    }
}

TEST(VersionBlockWalker, StaysInsideRandomlyDamagedBlocks) {
    // Whatever the answer, every byte the walker returns must come from inside the block.
    const std::string good = Block();
    // A fixed seed makes every round, and any failure, repeat identically.
    std::mt19937 random(20240507);
    for (int round = 0; round < 3000; ++round) {
        std::string block = good;
        // One to eight random bytes are overwritten, and in about a quarter of rounds the block is
        // also cut to a random shorter length.
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < changes; ++i)
            block[random() % block.size()] = static_cast<char>(random() & 0xFF);
        if (random() % 4 == 0)
            block.resize(random() % block.size());
        for (const wchar_t* path :
             {L"\\", L"\\VarFileInfo\\Translation", L"\\StringFileInfo\\040904b0\\FileVersion",
              L"\\StringFileInfo\\040904b0\\ProductVersion", L"\\StringFileInfo\\040904b0\\ProductName"}) {
            const auto value = FindValue(block, path);
            if (!value)
                continue;
            const char* begin = block.data();
            ASSERT_GE(value->bytes.data(), begin);
            // Any answer must be a view lying wholly within the block's own storage, whether or
            // not its content makes sense.
            ASSERT_LE(value->bytes.data() + value->bytes.size(), begin + block.size());
        }
    }
}
