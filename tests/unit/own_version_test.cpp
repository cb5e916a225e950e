// The program's own version strings: the lookup through the translation list, and what the window's
// refresh stores and logs.
#include "app/own_version.h"
#include "platform/version_info.h"
#include "resources/version_block_writer.h"
#include "shared/program_paths.h"
#include "shared/run_options.h"
#include "temp_sim_root.h"

#include <gtest/gtest.h>

#include <filesystem>

using verwrite::Translation;
using verwrite::VersionResource;

namespace {

// Builds a version resource with fixed version numbers and three strings; only the translation
// list and the string table's name vary between cases, and the name defaults to the one kUsEnglish
// points at.
VersionResource Resource(std::vector<Translation> translations, std::wstring table = L"040904b0") {
    VersionResource r;
    r.fileVersion = {2024, 5, 7, 0};
    r.productVersion = {2, 1, 0, 0};
    r.stringTable = std::move(table);
    // The order matters to the cases below: the last entry is ProductVersion and the second is
    // FileVersion.
    r.strings = {
        {L"CompanyName", L"Tarvix"}, {L"FileVersion", L"2024.5.7.0"}, {L"ProductVersion", L"2.1.0.0"}};
    r.translations = std::move(translations);
    return r;
}

// A block that cannot be built becomes empty bytes, which read as no version information at all.
plat::VersionInfo Info(const VersionResource& r) {
    return plat::VersionInfo(verwrite::BuildVersionBlock(r).value_or(""));
}

// Its two numbers, each written as four lowercase hex digits, spell 040904b0, the default table
// name in Resource.
const Translation kUsEnglish{0x0409, 0x04B0};

} // namespace

// Only the first translation picks the table, so a matching one listed second is ignored. The
// table name is compared without regard to case, and each value is looked up on its own, so one
// missing string does not hide the other.
TEST(OwnVersion, LooksBothValuesUpThroughTheTranslationList) {
    using V = std::optional<std::wstring>;
    struct Case {
        const char* what;
        VersionResource resource;
        V tool, product;
    };
    VersionResource toolOnly = Resource({kUsEnglish});
    toolOnly.strings.pop_back();
    VersionResource productOnly = Resource({kUsEnglish});
    productOnly.strings.erase(productOnly.strings.begin() + 1);
    const Case cases[] = {
        {"the table the translation names", Resource({kUsEnglish}), L"2024.5.7.0", L"2.1.0.0"},
        {"a table named in capitals", Resource({kUsEnglish}, L"040904B0"), L"2024.5.7.0", L"2.1.0.0"},
        {"a translation naming another language", Resource({{0x0407, 0x04B0}}), {}, {}},
        {"a translation naming another code page", Resource({{0x0409, 0x04E4}}), {}, {}},
        {"no translation list", Resource({}), {}, {}},
        {"only the first translation counts", Resource({{0x0407, 0x04B0}, kUsEnglish}), {}, {}},
        {"the first of two translations", Resource({kUsEnglish, {0x0407, 0x04B0}}), L"2024.5.7.0",
         L"2.1.0.0"},
        {"no ProductVersion: FileVersion still found", toolOnly, L"2024.5.7.0", {}},
        {"no FileVersion: ProductVersion still queried", productOnly, {}, L"2.1.0.0"},
    };
    for (const Case& c : cases) {
        const OwnVersions found = LookupOwnVersions(Info(c.resource));
        EXPECT_EQ(found.toolVersion, c.tool) << c.what;
        EXPECT_EQ(found.productVersion, c.product) << c.what;
    }
}

TEST(OwnVersion, NamesTheStringTableInLowerCaseHex) {
    struct Case {
        Translation translation;
        const wchar_t* path;
    };
    // The path is \StringFileInfo\, then the language and the code page as four lowercase hex
    // digits each, then a backslash; 0x0C0A and 0x04E4 give 0c0a04e4.
    const Case cases[] = {
        {{0x0409, 0x04B0}, L"\\StringFileInfo\\040904b0\\"},
        {{0x0C0A, 0x04E4}, L"\\StringFileInfo\\0c0a04e4\\"},
        {{0xFFFF, 0x0000}, L"\\StringFileInfo\\ffff0000\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringTablePath(Info(Resource({c.translation}))), c.path);
}

TEST(OwnVersion, ATranslationListTooShortForOneEntryIsNone) {
    std::string block = verwrite::BuildVersionBlock(Resource({kUsEnglish})).value_or("");
    // 36 bytes: a 6-byte node header, L"Translation" with its terminator in 24 bytes, 2 bytes of
    // padding and the 4-byte value.
    const size_t translation = block.size() - 36; // the last node, Translation
    ASSERT_EQ(block[translation + 2], 4);
    // The byte after the node's length is the low byte of its value length; 4 holds one pair of
    // 16-bit numbers, while 2 holds less than one entry.
    block[translation + 2] = 2;
    const plat::VersionInfo info(block);
    EXPECT_FALSE(StringTablePath(info));
    const OwnVersions found = LookupOwnVersions(info);
    EXPECT_FALSE(found.toolVersion);
    EXPECT_FALSE(found.productVersion);
}

TEST(OwnVersion, GarbageIsNoVersionInformation) {
    // Empty input, three bytes, and 400 bytes of 0xFF each yield neither value.
    for (const std::string& bytes : {std::string(), std::string(3, '\x10'), std::string(400, '\xFF')}) {
        const OwnVersions found = LookupOwnVersions(plat::VersionInfo(bytes));
        EXPECT_FALSE(found.toolVersion);
        EXPECT_FALSE(found.productVersion);
    }
}

TEST(OwnVersion, AProgramWithoutVersionInformationReadsNothing) {
    // The test program itself carries no version section.
    EXPECT_FALSE(ReadVersionString(L"FileVersion"));
    EXPECT_FALSE(ReadVersionString(L"ProductVersion"));
    // The combined read is empty too, matching the two single lookups.
    const OwnVersions own = ReadOwnVersionStrings();
    EXPECT_FALSE(own.toolVersion);
    EXPECT_FALSE(own.productVersion);
}

class StoreOwnVersionsTest : public ::testing::Test {
  protected:
    // ProgramPaths and RunOptions are globals, so they are saved here and restored in TearDown;
    // the log folder is pointed at C:\pkg, whose host folder is created so the debug log can be
    // written there.
    void SetUp() override {
        savedPaths_ = ProgramPaths;
        savedOptions_ = RunOptions;
        ProgramPaths.programFolder = L"C:\\pkg";
        ProgramPaths.configPath = L"C:\\pkg\\config.ini";
        RunOptions = RunOptionsRecord{};
        RunOptions.logFolder = ProgramPaths.programFolder;
        std::filesystem::create_directories(sim_.DriveC() + "/pkg");
    }
    void TearDown() override {
        ProgramPaths = savedPaths_;
        RunOptions = savedOptions_;
    }
    // Skips the first two bytes and keeps every other byte after them, the low byte of each UTF-16
    // unit, which is the whole character only for ASCII text.
    std::string DebugLogText() const {
        const auto bytes = TempSimRoot::ReadFile(sim_.DriveC() + "/pkg/debug.log").value_or("");
        std::string text; // UTF-16LE of plain ASCII
        for (size_t i = 2; i < bytes.size(); i += 2)
            text += bytes[i];
        return text;
    }

    TempSimRoot sim_;
    ProgramPathsRecord savedPaths_;
    RunOptionsRecord savedOptions_;
};

TEST_F(StoreOwnVersionsTest, AFoundValueReplacesItsMemberAndIsLogged) {
    std::wstring tool = L"old tool", product = L"old product";
    StoreOwnVersions({L"2024.5.7.0", L"2.1.0.0"}, tool, product);
    EXPECT_EQ(tool, L"2024.5.7.0");
    EXPECT_EQ(product, L"2.1.0.0");
    const std::string log = DebugLogText();
    // The tool line must end in CR LF; both texts are searched anywhere in the log, and their
    // positions are then compared so the tool line comes first.
    const size_t toolLine = log.find(" :Tool version: 2024.5.7.0\r\n");
    const size_t productLine = log.find(" :Product version: 2.1.0.0");
    EXPECT_NE(toolLine, std::string::npos) << log;
    EXPECT_NE(productLine, std::string::npos) << log;
    EXPECT_LT(toolLine, productLine);
}

TEST_F(StoreOwnVersionsTest, AMissingValueKeepsItsMemberAndWritesNothing) {
    struct Case {
        OwnVersions found;
        const wchar_t* tool;
        const wchar_t* product;
        const char* line;
    };
    const Case cases[] = {
        {{L"2024.5.7.0", std::nullopt}, L"2024.5.7.0", L"kept", "Tool version: 2024.5.7.0"},
        {{std::nullopt, L"2.1.0.0"}, L"kept", L"2.1.0.0", "Product version: 2.1.0.0"},
        {{std::nullopt, std::nullopt}, L"kept", L"kept", nullptr},
    };
    for (const Case& c : cases) {
        // Each case removes the log first, so only the lines from this call are seen.
        std::filesystem::remove(sim_.DriveC() + "/pkg/debug.log");
        std::wstring tool = L"kept", product = L"kept";
        StoreOwnVersions(c.found, tool, product);
        EXPECT_EQ(tool, c.tool);
        EXPECT_EQ(product, c.product);
        const std::string log = DebugLogText();
        EXPECT_EQ(log.find("version:") == std::string::npos, c.line == nullptr) << log;
        if (c.line) {
            EXPECT_NE(log.find(c.line), std::string::npos) << log;
            // The first and last match of "version:" coincide only when exactly one line was
            // written.
            EXPECT_EQ(log.find("version:"), log.rfind("version:")) << "one line only: " << log;
        }
    }
}
