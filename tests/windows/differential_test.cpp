// The simulated PC's rules held against the real ones: the same tables of cases that the Linux unit
// tests run over the simulated PC, run here through the system's profile calls and the C runtime's
// splitting of a command line.
#include "command_line_cases.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "profile_cases.h"
#include "win_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <windows.h>

namespace {

std::filesystem::path WindowsFolder() {
    wchar_t folder[MAX_PATH] = {};
    ::GetWindowsDirectoryW(folder, MAX_PATH);
    return folder;
}

// Rows whose expectation rests on the simulated PC's 8-bit code page, UTF-8: Windows reads and
// writes 8-bit profile files in the ANSI code page.
const std::set<std::string> kCodePageRows = {};

bool Skipped(const char* what) {
    return kCodePageRows.count(what) != 0;
}

TEST(ProfileAgainstWindows, ReadsAsTheSimulatedPc) {
    const auto file = WindowsFolder() / L"test.ini";
    for (const auto& c : profilecases::ReadCases()) {
        if (Skipped(c.what))
            continue;
        SCOPED_TRACE(c.what);
        ::DeleteFileW(file.c_str());
        if (c.contents)
            wintest::WriteBytes(file, *c.contents);
        EXPECT_EQ(plat::ReadProfileText(c.section, c.key, L"dflt  ", c.bufferChars, L"test.ini"), c.expected);
        EXPECT_EQ(plat::ReadProfileText(c.section, c.key, L"dflt  ", c.bufferChars, file.wstring()),
                  c.expected);
        if (c.expectedInt)
            EXPECT_EQ(plat::ReadProfileInt(c.section, c.key, 77, L"test.ini"), *c.expectedInt);
    }
    ::DeleteFileW(file.c_str());
}

TEST(ProfileAgainstWindows, WritesAsTheSimulatedPc) {
    const auto file = WindowsFolder() / L"zentor-write-test.ini";
    for (const auto& c : profilecases::WriteCases()) {
        if (Skipped(c.what))
            continue;
        SCOPED_TRACE(c.what);
        ::DeleteFileW(file.c_str());
        if (c.before)
            wintest::WriteBytes(file, *c.before);
        ASSERT_TRUE(plat::WriteProfileText(c.section, c.key, c.value, L"zentor-write-test.ini"));
        EXPECT_EQ(wintest::ReadBytes(file), c.after);
        EXPECT_EQ(plat::ReadProfileText(c.section, c.key, L"", 260, L"zentor-write-test.ini"),
                  c.readBack.value_or(c.value));
    }
    ::DeleteFileW(file.c_str());
}

// The arguments after a plain program name, as a program of the C runtime receives them.
TEST(CommandLineAgainstWindows, ArgumentsSplitAsTheCRuntimeSplitsThem) {
    const std::wstring kProgram = L"prog";
    const auto tool = wintest::Quoted(wintest::BinFolder() / L"stand_in_tool.exe");
    wintest::ScratchFolder folder;
    int compared = 0;
    for (const auto& c : commandlinecases::SplitCases()) {
        if (c.words.empty() || c.words[0] != kProgram || c.line.rfind(kProgram, 0) != 0)
            continue;
        SCOPED_TRACE("command line: [" + plat::Narrow(c.line) + "]");
        const auto run = wintest::RunProgram(tool + L" args" + c.line.substr(kProgram.size()), folder.Path());
        ASSERT_TRUE(run.ended);
        std::string expected;
        for (size_t i = 1; i < c.words.size(); ++i)
            expected += plat::ToUtf8(c.words[i]) + "\n";
        EXPECT_EQ(run.output, expected);
        ++compared;
    }
    EXPECT_GT(compared, 5); // the table's argument rows are all behind "prog"
}

} // namespace
