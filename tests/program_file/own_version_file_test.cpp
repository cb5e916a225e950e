// The version information of real program files: the built Zentor_FwUpdate, and copies of it whose
// version section is gone, names another language, or is replaced while the test looks on.
#include "app/own_version.h"
#include "platform/text.h"
#include "platform/version_block.h"
#include "platform/version_info.h"
#include "resources/version_block_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string, since the
// stream then yields no characters.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file with exactly these bytes; the stream is a temporary, so it is closed and its
// data flushed at the end of the statement.
void WriteFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A host path as the program names files: drive Z: is the host's root.
std::wstring WindowsPath(const fs::path& host) {
    // The host path keeps its forward slashes, so /tmp/zentor-version-ab12cd/Zentor_FwUpdate
    // becomes Z:/tmp/zentor-version-ab12cd/Zentor_FwUpdate.
    return L"Z:" + plat::Widen(host.string());
}

// Only the tool's path is quoted here; callers quote their own file paths inside the arguments.
// The result is std::system's status, which the tests require to be 0.
int Objcopy(const std::string& arguments) {
    return std::system((std::string("'") + ZENTOR_OBJCOPY + "' " + arguments).c_str());
}

// Each test gets a fresh directory holding its own copy of the built program, so the tests that
// strip or rewrite the copy never touch the original.
class ProgramFile : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zentor-version-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, which is why the pattern is a mutable string; a
        // failure ends the test here.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        copy_ = dir_ / "Zentor_FwUpdate";
        fs::copy_file(ZENTOR_PROGRAM_FILE, copy_);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps teardown from throwing, also when SetUp stopped before
        // dir_ was set and the path is still empty.
        fs::remove_all(dir_, ec);
    }

    fs::path dir_;
    fs::path copy_;
};

} // namespace

TEST_F(ProgramFile, TheBuiltProgramCarriesItsVersions) {
    const OwnVersions found = ReadVersionStringsOf(WindowsPath(ZENTOR_PROGRAM_FILE));
    EXPECT_EQ(found.toolVersion, plat::Widen(ZENTOR_FILE_VERSION));
    EXPECT_EQ(found.productVersion, plat::Widen(ZENTOR_PRODUCT_VERSION));

    const auto info = plat::VersionInfo::Load(WindowsPath(ZENTOR_PROGRAM_FILE));
    ASSERT_TRUE(info);
    // Every string is looked up under the 040904b0 table; the narrowed key names the entry that
    // failed.
    for (const auto& [key, value] :
         {std::pair{L"CompanyName", L"Tarvix"},
          std::pair{L"FileDescription", L"Orvana Thunderbolt 3 Dock Varo_Vantra Dock Firmware update tool"},
          std::pair{L"InternalName", L"Zentor FW update tool"},
          std::pair{L"OriginalFilename", L"Zentor FW update tool"},
          std::pair{L"ProductName", L"Orvana Thunderbolt 3 Dock Varo_Vantra Dock Firmware update tool"}})
        EXPECT_EQ(info->QueryString(std::wstring(L"\\StringFileInfo\\040904b0\\") + key), value)
            << plat::Narrow(key);
    // The translation value is the raw pair of 16-bit words, each stored little-endian.
    EXPECT_EQ(info->QueryValue(L"\\VarFileInfo\\Translation"), std::string("\x09\x04\xB0\x04", 4));

    // The fixed part holds the same numbers as the two strings.
    const auto fixed = plat::verblock::ParseFixedInfo(info->QueryValue(L"\\").value_or(""));
    // A missing root value was passed on as an empty string; this stops the test when no fixed
    // part could be parsed from it.
    ASSERT_TRUE(fixed);
    const auto file = verwrite::ParseVersionNumbers(plat::Widen(ZENTOR_FILE_VERSION));
    const auto product = verwrite::ParseVersionNumbers(plat::Widen(ZENTOR_PRODUCT_VERSION));
    ASSERT_TRUE(file && product);
    EXPECT_EQ(fixed->fileVersionMS, uint32_t((*file)[0]) << 16 | (*file)[1]);
    EXPECT_EQ(fixed->fileVersionLS, uint32_t((*file)[2]) << 16 | (*file)[3]);
    EXPECT_EQ(fixed->productVersionMS, uint32_t((*product)[0]) << 16 | (*product)[1]);
    EXPECT_EQ(fixed->productVersionLS, uint32_t((*product)[2]) << 16 | (*product)[3]);
    EXPECT_EQ(fixed->fileOS, 0x00040004u);
    EXPECT_EQ(fixed->fileType, 1u);
}

TEST_F(ProgramFile, ACopyWithoutTheSectionHasNoVersions) {
    // Given a single file, objcopy rewrites it in place.
    ASSERT_EQ(Objcopy("--remove-section=.versioninfo '" + copy_.string() + "'"), 0);
    EXPECT_FALSE(plat::VersionInfo::Load(WindowsPath(copy_)));
    const OwnVersions found = ReadVersionStringsOf(WindowsPath(copy_));
    EXPECT_FALSE(found.toolVersion);
    EXPECT_FALSE(found.productVersion);
}

TEST_F(ProgramFile, ACopyWhoseTranslationNamesAnotherLanguageHasNoVersions) {
    std::string bytes = ReadFile(copy_);
    const std::u16string key = u"Translation";
    // The key is searched as its host-order UTF-16 bytes, which match the file's little-endian
    // bytes on a little-endian host.
    const std::string keyBytes(reinterpret_cast<const char*>(key.data()), key.size() * 2);
    const size_t at = bytes.find(keyBytes);
    ASSERT_NE(at, std::string::npos);
    // Key, its NUL and the padding end on 32 bits; the list follows: 0409 04B0, little-endian.
    const size_t list = at + keyBytes.size() + 2 + 2;
    // "Translation" is 11 UTF-16 units, 22 bytes, so with its NUL and padding the list is read 26
    // bytes after the key's start.
    ASSERT_EQ(bytes.substr(list, 4), std::string("\x09\x04\xB0\x04", 4));
    // Turning the low byte 09 into 07 makes the pair 0407 04B0 while the strings stay under
    // 040904b0, so a reader that follows the translation finds none.
    bytes[list] = '\x07';
    WriteFile(copy_, bytes);

    const auto info = plat::VersionInfo::Load(WindowsPath(copy_));
    ASSERT_TRUE(info);
    EXPECT_EQ(StringTablePath(*info), L"\\StringFileInfo\\040704b0\\");
    const OwnVersions found = ReadVersionStringsOf(WindowsPath(copy_));
    EXPECT_FALSE(found.toolVersion);
    EXPECT_FALSE(found.productVersion);
}

TEST_F(ProgramFile, EveryReadReflectsTheFileOnDisk) {
    EXPECT_EQ(ReadVersionStringsOf(WindowsPath(copy_)).productVersion, plat::Widen(ZENTOR_PRODUCT_VERSION));

    verwrite::VersionResource other;
    other.fileVersion = {2030, 1, 2, 0};
    other.productVersion = {9, 8, 7, 0};
    other.strings = {{L"FileVersion", L"2030.1.2.0"}, {L"ProductVersion", L"9.8.7.0"}};
    other.translations = {{0x0409, 0x04B0}};
    const fs::path block = dir_ / "other.bin";
    // If the block cannot be built, an empty file is written and the version checks below fail.
    WriteFile(block, verwrite::BuildVersionBlock(other).value_or(""));
    // --update-section replaces the section's contents with the file's and leaves the rest of the
    // copy as it was.
    ASSERT_EQ(Objcopy("--update-section .versioninfo='" + block.string() + "' '" + copy_.string() + "'"), 0);

    const OwnVersions found = ReadVersionStringsOf(WindowsPath(copy_));
    EXPECT_EQ(found.toolVersion, L"2030.1.2.0");
    EXPECT_EQ(found.productVersion, L"9.8.7.0");
}

// A text file, an empty file, a path that does not exist and a directory must all load as no
// version information.
TEST_F(ProgramFile, FilesThatAreNoProgramsHaveNoVersions) {
    WriteFile(dir_ / "config.ini", "[NewVersion]\r\nVersionName=2.1.0\r\n");
    WriteFile(dir_ / "empty", "");
    for (const fs::path& file : {dir_ / "config.ini", dir_ / "empty", dir_ / "missing", dir_})
        EXPECT_FALSE(plat::VersionInfo::Load(WindowsPath(file))) << file;
}
