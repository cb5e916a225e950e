#include "platform/files.h"
#include "platform/text.h"
#include "temp_sim_root.h"
#include "tools/hub_tool.h"
#include "tools/tool_files.h"

#include <gtest/gtest.h>

#include <string>

// The expected answers fix the matching rule: names match across letter case, "HUBIsp.exe" alone
// does not count while every "HUBIspTool" form does, and an empty command line never counts.
TEST(HubTool, CommandLinesCountedAsHubToolRuns) {
    struct Case {
        const wchar_t* commandLine;
        bool hubTool;
    } cases[] = {
        {L"HUBIspTool.exe /AFD", true},
        {L"HUBIspTool_NEW_RUN_ONLY2_Silent.exe", true},
        {L"hubisptool_NEW_CheckHubSpeed2_Silent.exe", true},
        {L"ReloadHalvet.exe", true},
        {L"RELOADHALV", true},
        {L"HUBIsp.exe", false},
        {L"FWUpdate.exe /check_version", false},
        {L"VmmDPTool.exe -v -s", false},
        {L"", false},
    };
    // The narrowed command line is streamed with a failure so the message names the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(IsHubTool(c.commandLine), c.hubTool) << plat::Narrow(c.commandLine);
}

TEST(ReadLogValue, ReadsTheWordAfterKeyEquals) {
    TempSimRoot sim;
    // 300 characters exceed the 255-unit limit the last case expects, so both the key looked up
    // and the value returned are 255 x's.
    const std::string longWord(300, 'x');
    struct Case {
        std::string text;
        std::wstring key;
        std::wstring value;
    } cases[] = {
        {"CURRENT_VERSION = 1.0.22\r\n", L"CURRENT_VERSION", L"1.0.22"},
        {"A = 1\nUPDATE_STATUS = SUCCESS\nCURRENT_VERSION = 1.0.5\n", L"UPDATE_STATUS", L"SUCCESS"},
        {"CURRENT_VERSION=1.0.22\n", L"CURRENT_VERSION", L"0"}, // one word, no match
        {"OTHER = 1\n", L"CURRENT_VERSION", L"0"},              // missing key
        {"current_version = 1\n", L"CURRENT_VERSION", L"0"},    // the key is case-sensitive
        {"CURRENT_VERSION   =   2.1\t\n", L"CURRENT_VERSION", L"2.1"},
        {"", L"CURRENT_VERSION", L"0"},
        // A line that is no triple stops a read at its offending word; the next read starts there.
        {"garbage line here\nCURRENT_VERSION = 3.3\n", L"CURRENT_VERSION", L"3.3"},
        // Words beyond the limit are cut, never written past it.
        {longWord + " = " + longWord + "\n", std::wstring(255, L'x'), std::wstring(255, L'x')},
    };
    // Every case rewrites the same host file in full; WriteFile truncates, so no text from an
    // earlier case remains.
    for (const Case& c : cases) {
        TempSimRoot::WriteFile(sim.DriveC() + "/FWUpdate.log", c.text);
        EXPECT_EQ(ReadLogValue(c.key, L"C:\\FWUpdate.log"), c.value) << c.text;
    }
    // A missing file gives an empty string, unlike a missing key in an existing file, which gives
    // "0".
    EXPECT_EQ(ReadLogValue(L"CURRENT_VERSION", L"C:\\missing.log"), L"");
}

TEST(ReadLogValue, GivesUpAfter201Reads) {
    TempSimRoot sim;
    std::string text;
    // 200 lines of "K = V" place the wanted line at read 201, the last one allowed; one more
    // filler line pushes it to read 202, past the cap, so the answer falls back to "0".
    for (int i = 0; i < 200; ++i)
        text += "K = V\n";
    TempSimRoot::WriteFile(sim.DriveC() + "/a.log", text + "KEY = found\n");
    EXPECT_EQ(ReadLogValue(L"KEY", L"C:\\a.log"), L"found"); // the 201st read
    TempSimRoot::WriteFile(sim.DriveC() + "/b.log", text + "K = V\nKEY = late\n");
    EXPECT_EQ(ReadLogValue(L"KEY", L"C:\\b.log"), L"0");
}

TEST(FileHasLine, FindsThePatternAnywhereInALine) {
    TempSimRoot sim;
    // The results are 0 for found, -1 for not found and -2 for a missing file. The 6000-character
    // line puts the pattern wholly in a later piece, while 5110 characters make it straddle a
    // piece boundary, where it is missed.
    const std::string longLine(6000, 'a');
    struct Case {
        std::string text;
        int result;
    } cases[] = {
        {"start\r\nUpdate result: 0\r\nend\r\n", 0},
        {"Update result: 0x5 failed\n", 0}, // a code that merely begins with 0 matches too
        {"Update result: 1\n", -1},
        {"", -1},
        {longLine + "Update result: 0\n", 0},                // found in the second piece of a long line
        {std::string(5110, 'a') + "Update result: 0\n", -1}, // split across two pieces
    };
    for (const Case& c : cases) {
        TempSimRoot::WriteFile(sim.DriveC() + "/update.log", c.text);
        // Only the first 40 characters go into the failure message so the long-line cases stay
        // readable.
        EXPECT_EQ(FileHasLine("C:\\update.log", "Update result: 0"), c.result) << c.text.substr(0, 40);
    }
    EXPECT_EQ(FileHasLine("C:\\none.log", "Update result: 0"), -2);
}
