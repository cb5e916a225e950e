/*
 * Checks the profile functions against a temporary simulated drive C. Table cases from
 * profilecases are written as host files under C:\Windows, then read or written through a
 * Windows-style name, and the result is compared with the returned text or with the host file's
 * bytes. Reads must give the same answer for a bare name and for a full path. Writes must leave
 * the host file exactly as the case's after text. Two further tests cover a write into a missing
 * folder and the listing of section names.
 */
#include "platform/profile.h"
#include "platform/profile_text.h"
#include "platform/text.h"
#include "profile_cases.h"
#include "temp_sim_root.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

TEST(ProfileTest, ReadsWithWindowsProfileRules) {
    const auto cases = profilecases::ReadCases();
    TempSimRoot sim;
    const std::string hostFile = sim.DriveC() + "/Windows/test.ini";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the file first means a case without contents reads a missing file rather than
        // the previous case's file; removing a file that does not exist just returns false.
        std::filesystem::remove(hostFile);
        if (c.contents)
            TempSimRoot::WriteFile(hostFile, *c.contents);
        // A bare name is the file of the Windows directory.
        EXPECT_EQ(plat::ReadProfileText(c.section, c.key, L"dflt  ", c.bufferChars, L"test.ini"), c.expected);
        // The upper-case path differs in letter case from the host's Windows/test.ini, so
        // expecting the same answer requires the path to be matched without regard to case.
        EXPECT_EQ(plat::ReadProfileText(c.section, c.key, L"dflt  ", c.bufferChars, L"C:\\WINDOWS\\TEST.INI"),
                  c.expected);
        // Only cases that carry an integer answer check ReadProfileInt, with 77 as the default it
        // falls back to.
        if (c.expectedInt) {
            EXPECT_EQ(plat::ReadProfileInt(c.section, c.key, 77, L"test.ini"), *c.expectedInt);
        }
    }
}

TEST(ProfileTest, WritesKeepingTheRestOfTheFile) {
    const auto cases = profilecases::WriteCases();
    TempSimRoot sim;
    std::filesystem::create_directories(sim.DriveC() + "/Windows");
    const std::string hostFile = sim.DriveC() + "/Windows/SpiFlash.ini";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(hostFile);
        if (c.before)
            TempSimRoot::WriteFile(hostFile, *c.before);
        // ASSERT ends the test at the first failed write, so the file comparison never runs
        // against a file the write did not produce.
        ASSERT_TRUE(plat::WriteProfileText(c.section, c.key, c.value, L"SpiFlash.ini"));
        EXPECT_EQ(TempSimRoot::ReadFile(hostFile), c.after);
        // readBack, when a case sets it, is what reading gives instead of the value written;
        // otherwise the written value must come back.
        EXPECT_EQ(plat::ReadProfileText(c.section, c.key, L"", 260, L"SpiFlash.ini"),
                  c.readBack.value_or(c.value));
    }
}

TEST(ProfileTest, WriteFailsWhenTheFolderIsMissing) {
    TempSimRoot sim;
    // Both the false result and the absent folder are checked, so the write must fail without
    // creating any folder on its way.
    EXPECT_FALSE(plat::WriteProfileText(L"A", L"k", L"v", L"C:\\NoSuchFolder\\x.ini"));
    EXPECT_FALSE(std::filesystem::exists(sim.DriveC() + "/NoSuchFolder"));
}

TEST(ProfileTest, SectionNamesInFileOrderEachOnce) {
    const auto names =
        plat::ProfileSectionNames(L"[Device.2]\r\n[Faults]\r\n; [Hidden]\r\n[device.2]\r\n[Device.10]\r\n");
    // The commented-out line is no section, and "[device.2]" is dropped as a repeat of "Device.2"
    // without regard to case, keeping the first spelling and position.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Device.2", L"Faults", L"Device.10"}));
}

} // namespace
