/*
 * Checks that characters beyond the basic plane, each a surrogate pair of UTF-16 units, survive
 * every text path in the platform layer. These paths are the Widen and Narrow conversions, the
 * UTF-8 and UTF-16 round trips, both formatters, profile decoding from UTF-8 and from UTF-16LE
 * bytes, file creation and path mapping on the simulated PC, and the package version's length
 * limit. Throughout, a wide string is expected to hold one UTF-16 unit per element, so sizes count
 * units, not characters.
 */
#include "platform/files.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/profile_text.h"
#include "platform/text.h"
#include "shared/config.h"
#include "shared/program_paths.h"
#include "sim/pc/posix/path_map.h"
#include "temp_sim_root.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// U+1F50C (electric plug) and U+1D11E (G clef): each two UTF-16 units and four UTF-8 bytes.
const std::string kPlug = "\xF0\x9F\x94\x8C";
const std::string kClef = "\xF0\x9D\x84\x9E";
// The plug as its two UTF-16 units, used to build the expected result of the length-limit test.
const std::u16string kPlugUnits = u"\U0001F50C";

// In UTF-8 this is 5 + 4 + 3 + 4 + 1 = 17 bytes.
const std::string kMixed = "Dock " + kPlug + " \xC3\xA9" + kClef + "!";

// Copies each char16_t into its own wchar_t, so a surrogate pair stays two elements whatever the
// width of wchar_t.
std::wstring Units(std::u16string_view units) {
    return std::wstring(units.begin(), units.end());
}

// UTF-16LE bytes with the byte order mark.
std::string Utf16LeFile(std::u16string_view units) {
    // FF FE is the little-endian byte order mark; each unit then follows low byte first.
    std::string out = "\xFF\xFE";
    for (char16_t u : units) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

TEST(Utf16Text, WideStringsHoldUtf16UnitsWithSurrogatePairs) {
    const std::wstring wide = plat::Widen(kMixed);
    EXPECT_EQ(wide, Units(u"Dock \U0001F50C \u00E9\U0001D11E!"));
    EXPECT_EQ(wide.size(), 12u); // "Dock " 5, plug 2, " é" 2, clef 2, "!" 1
    // 0x1F50C - 0x10000 = 0xF50C; the high unit is 0xD800 + (0xF50C >> 10) = 0xD83D and the low
    // unit 0xDC00 + (0xF50C & 0x3FF) = 0xDD0C.
    EXPECT_EQ(wide[5], static_cast<wchar_t>(0xD83D));
    EXPECT_EQ(wide[6], static_cast<wchar_t>(0xDD0C));
}

TEST(Utf16Text, CharactersOutsideTheBasicPlaneSurviveEveryConversion) {
    const std::wstring wide = plat::Widen(kMixed);
    EXPECT_EQ(plat::Narrow(wide), kMixed);
    EXPECT_EQ(plat::FromUtf8(kMixed), wide);
    EXPECT_EQ(plat::ToUtf8(wide), kMixed);
    EXPECT_EQ(plat::ToUtf16(wide), u"Dock \U0001F50C \u00E9\U0001D11E!");
    EXPECT_EQ(plat::FromUtf16(plat::ToUtf16(wide)), wide);

    // The formatter, both ways.
    EXPECT_EQ(Fmt(L"[%s]", kMixed), L"[" + wide + L"]");
    // FmtA narrows a wide %s argument, as Fmt widens a narrow one.
    EXPECT_EQ(FmtA("[%s]", wide), "[" + kMixed + "]");

    // Profile text in UTF-8 and in UTF-16LE.
    const std::string ini = "[NewVersion]\r\nTbt=" + kMixed + "\r\n";
    // DecodeProfileBytes takes raw file bytes: UTF-8 without a mark here, and below UTF-16LE led
    // by its byte order mark. Both must give the same value.
    EXPECT_EQ(plat::ProfileLookup(plat::DecodeProfileBytes(ini), L"NewVersion", L"Tbt"), wide);
    const std::u16string iniUnits = u"[NewVersion]\r\nTbt=Dock \U0001F50C \u00E9\U0001D11E!\r\n";
    EXPECT_EQ(plat::ProfileLookup(plat::DecodeProfileBytes(Utf16LeFile(iniUnits)), L"NewVersion", L"Tbt"),
              wide);
}

TEST(Utf16Text, AHalfPairIsNoCharacter) {
    // A high surrogate with no low unit after it becomes "?" when narrowed, while ToUtf16 keeps it
    // as one of the three units.
    const std::wstring lone = Units(u"a") + static_cast<wchar_t>(0xD83D) + L"b";
    EXPECT_EQ(plat::Narrow(lone), "a?b");
    EXPECT_EQ(plat::ToUtf16(lone).size(), 3u);
}

TEST(Utf16Text, FilesAndProfilesKeepTheCharactersOnThePc) {
    TempSimRoot sim;
    const std::wstring folder = L"C:\\Pkg " + plat::Widen(kPlug);
    // The folder name holds a plug and the ini name a clef, so both directory and file names carry
    // pairs.
    ASSERT_TRUE(plat::CreateFolder(folder));
    const std::wstring ini = folder + L"\\" + plat::Widen(kClef) + L".ini";
    ASSERT_TRUE(plat::WriteProfileText(L"NewVersion", L"Tbt", plat::Widen(kMixed), ini));
    EXPECT_TRUE(plat::PathExists(ini));
    // On the host the names are UTF-8, and the way back gives the same units.
    const std::string host = sim.DriveC() + "/Pkg " + kPlug + "/" + kClef + ".ini";
    // On the host, drive C maps to drive_c, backslashes become slashes and names are UTF-8; the
    // reverse mapping must give back the identical units.
    EXPECT_EQ(plat::pathmap::ToHostPath(ini), host);
    EXPECT_EQ(plat::pathmap::ToWindowsPath(host), ini);
    // 64 units is well above the 12 the value needs, so no cut takes place.
    EXPECT_EQ(plat::ReadProfileText(L"NewVersion", L"Tbt", L"", 64, ini), plat::Widen(kMixed));
}

TEST(Utf16Text, TheNineteenCharacterLimitCountsUtf16Units) {
    TempSimRoot sim;
    // Nine plugs are eighteen units; of "abc" behind them only "a" fits into 19.
    std::string nine;
    for (int i = 0; i < 9; ++i)
        nine += kPlug;
    TempSimRoot::WriteFile(sim.DriveC() + "/Pkg/config.ini", "[NewVersion]\r\nTbt=" + nine + "abc\r\n");
    // ProgramPaths is global; the path is saved and put back right after the read so later tests
    // see the original value.
    const std::wstring savedConfig = ProgramPaths.configPath;
    ProgramPaths.configPath = L"C:\\Pkg\\config.ini";
    const std::wstring version = ReadPackageVersion(L"Tbt");
    ProgramPaths.configPath = savedConfig;

    // The wide length equals the UTF-16 length because each element is a unit, and the cut lands
    // after "a", never inside a pair.
    EXPECT_EQ(version.size(), 19u);
    EXPECT_EQ(plat::Narrow(version), nine + "a");
    EXPECT_EQ(plat::ToUtf16(version).size(), 19u);
    std::u16string expected;
    for (int i = 0; i < 9; ++i)
        expected += kPlugUnits;
    EXPECT_EQ(plat::ToUtf16(version), expected + u"a");
}

} // namespace
