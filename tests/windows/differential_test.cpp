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
// writes 8-bit profile files in the ANSI code page. Not compared.
const std::set<std::string> kCodePageRows = {
    "UTF-8 without byte order mark",
    "bytes that are no UTF-8 survive",
    "a UTF-8 file stays UTF-8",
};

// Wine's profile writer rewrites the whole file from what it parsed (every line ends in CR LF, blank
// lines and the blanks around "=" go, text after a NUL goes), where Windows edits the one line in
// place, as the simulated PC does. For these rows only what reads back afterwards is compared.
const std::set<std::string> kWineRewritesTheFile = {
    "a new key goes after the last key of its section",
    "a new key in a section without keys follows its header",
    "a new section goes at the end",
    "a new section after a last line without line end",
    "a value is replaced in place, other lines byte for byte",
    "NUL padding of other lines survives",
    "NUL padding of a UTF-16 file survives",
};

// Wine reads a binary number longer than 32 bits as neither the simulated PC nor its own hexadecimal
// reading does (0b1, 32 zeros, 11 gives 0x4000000, not the low bits 3); which one Windows follows is
// for a Windows PC to tell (docs/windows.md).
const std::set<std::string> kWineDisagrees = {
    "integer: binary beyond 32 bits keeps the low bits",
};

bool Listed(const std::set<std::string>& rows, const char* what) {
    return rows.count(what) != 0;
}

TEST(ProfileAgainstWindows, ReadsAsTheSimulatedPc) {
    const auto file = WindowsFolder() / L"test.ini";
    for (const auto& c : profilecases::ReadCases()) {
        if (Listed(kCodePageRows, c.what) || Listed(kWineDisagrees, c.what))
            continue;
        SCOPED_TRACE(c.what);
        ::DeleteFileW(file.c_str());
        if (c.contents)
            wintest::WriteBytes(file, *c.contents);
        EXPECT_EQ(plat::ReadProfileText(c.section, c.key, L"dflt  ", c.bufferChars, L"test.ini"), c.expected);
        EXPECT_EQ(plat::ReadProfileText(c.section, c.key, L"dflt  ", c.bufferChars, file.wstring()),
                  c.expected);
        if (c.expectedInt) {
            EXPECT_EQ(plat::ReadProfileInt(c.section, c.key, 77, L"test.ini"), *c.expectedInt);
        }
    }
    ::DeleteFileW(file.c_str());
}

TEST(ProfileAgainstWindows, WritesAsTheSimulatedPc) {
    const auto file = WindowsFolder() / L"zentor-write-test.ini";
    for (const auto& c : profilecases::WriteCases()) {
        if (Listed(kCodePageRows, c.what))
            continue;
        SCOPED_TRACE(c.what);
        ::DeleteFileW(file.c_str());
        if (c.before)
            wintest::WriteBytes(file, *c.before);
        ASSERT_TRUE(plat::WriteProfileText(c.section, c.key, c.value, L"zentor-write-test.ini"));
        if (!Listed(kWineRewritesTheFile, c.what)) {
            EXPECT_EQ(wintest::ReadBytes(file), c.after);
        }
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
