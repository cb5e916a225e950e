/*
 * Checks how command-line words become a run mode and how option scanning fills the global
 * RunOptions record. RecognizeCommandWord is tested on single words. The Scan helper resets
 * RunOptions, puts the words behind a program name in an argv, and runs ScanOptions with standard
 * output captured. It returns the result, a copy of RunOptions and the printed text. The
 * log-folder cases run inside a TempSimRoot, so folders named on drive C are created in the
 * simulated PC, and ProgramPaths.programFolder supplies the default folder.
 */
#include "app/command_line.h"
#include "platform/text.h"
#include "shared/program_paths.h"
#include "shared/run_options.h"
#include "temp_sim_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// Only whole words match: "/v2", "v" and "01" give RunMode::None even though "/v" and "1" are
// modes, while letter case is ignored, as "/V" and "/UPDATE2" show.
TEST(CommandWord, MatchesWholeWordsWithoutRegardToCase) {
    struct Case {
        const wchar_t* word;
        RunMode mode;
    } cases[] = {
        {L"1", RunMode::ServiceCheck},
        {L"2", RunMode::ServiceUpdate},
        {L"/v", RunMode::VersionReport},
        {L"/V", RunMode::VersionReport},
        {L"/u", RunMode::Update},
        {L"/R", RunMode::ResetDock},
        {L"/ForceReboot", RunMode::Reboot},
        {L"/UPDATE2", RunMode::QuickUpdate},
        {L"/v2", RunMode::None},
        {L"v", RunMode::None},
        {L"01", RunMode::None},
        {L"", RunMode::None},
        {L"/silent", RunMode::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecognizeCommandWord(c.word), c.mode) << plat::Narrow(c.word);
}

namespace {

struct ScanOutcome {
    bool ok;
    RunOptionsRecord options;
    std::string printed;
};

ScanOutcome Scan(std::vector<std::wstring> words) {
    // ScanOptions writes into the global record, so each scan starts from a fresh one and no
    // earlier case leaks into it.
    RunOptions = RunOptionsRecord();
    std::vector<wchar_t*> argv = {const_cast<wchar_t*>(L"Zentor_FwUpdate")};
    // The words vector belongs to this call, so the pointers taken from it stay valid while
    // ScanOptions runs.
    for (auto& w : words)
        argv.push_back(w.data());
    testing::internal::CaptureStdout();
    const bool ok = ScanOptions(static_cast<int>(argv.size()), argv.data(), 1);
    return {ok, RunOptions, testing::internal::GetCapturedStdout()};
}

} // namespace

TEST(OptionScan, LogFolderCases) {
    TempSimRoot sim;
    // An existing folder on the simulated C drive, named in lower case, for the cases that name a
    // folder needing no creation.
    std::filesystem::create_directories(sim.DriveC() + "/existing");
    ProgramPaths.programFolder = L"C:\\pkg";

    struct Case {
        std::vector<std::wstring> words;
        bool ok;
        std::wstring folder;
        bool logToFolder, silent, force;
        const char* printed;
    } cases[] = {
        {{L"/u", L"/l"}, true, L"C:\\pkg", true, false, false, ""},
        {{L"/u", L"/l", L"/s"}, true, L"C:\\pkg", true, true, false, ""},
        {{L"/u", L"/L", L"/S", L"/F"}, true, L"C:\\pkg", true, true, true, ""},
        {{L"/u", L"/l", L"D:"}, false, L"C:\\pkg", true, false, false, "Please specify full path!"},
        {{L"/u", L"/l", L"logs"}, false, L"C:\\pkg", true, false, false, "Please specify full path!"},
        {{L"/u", L"/s", L"/l", L"D:"}, false, L"C:\\pkg", true, true, false, "Please specify full path!"},
        {{L"/u", L"/l", L"C:\\Existing"}, true, L"C:\\Existing", true, false, false, ""},
        {{L"/u", L"/l", L"C:\\New"}, true, L"C:\\New", true, false, false, ""},
        {{L"/s", L"/l", L"C:\\missing\\sub"}, false, L"C:\\missing\\sub", true, true, false, ""},
        {{L"/u", L"/l", L"C:\\missing\\sub", L"/s"},
         false,
         L"C:\\missing\\sub",
         true,
         true,
         false,
         "Create Directory failure!\n\r"},
        // A later folder that is created makes the scan good again; one that exists leaves it as it is.
        {{L"/u", L"/l", L"C:\\missing\\sub", L"/l", L"C:\\Later"},
         true,
         L"C:\\Later",
         true,
         false,
         false,
         "Create Directory failure!\n\r"},
        {{L"/u", L"/l", L"C:\\missing\\sub", L"/l", L"C:\\existing"},
         false,
         L"C:\\existing",
         true,
         false,
         false,
         "Create Directory failure!\n\r"},
        {{L"/u", L"/silent"}, true, L"C:\\pkg", false, false, false, ""},
        {{L"/forcereboot", L"/s", L"extra", L"words"}, true, L"C:\\pkg", false, true, false, ""},
    };
    // Read with the table: "D:" and "logs" are refused with a message and leave the default
    // folder, while a folder whose parent is missing fails creation but is still stored as the log
    // folder.
    for (const Case& c : cases) {
        const ScanOutcome got = Scan(c.words);
        std::string label;
        for (const auto& w : c.words)
            label += plat::Narrow(w) + " ";
        EXPECT_EQ(got.ok, c.ok) << label;
        EXPECT_EQ(got.options.logFolder, c.folder) << label;
        EXPECT_EQ(got.options.logToFolder, c.logToFolder) << label;
        EXPECT_EQ(got.options.silent, c.silent) << label;
        EXPECT_EQ(got.options.force, c.force) << label;
        EXPECT_EQ(got.printed, c.printed) << label;
    }
    // Only the named folder is made: C:\New now exists, but C:\missing\sub did not get its missing
    // parent created.
    EXPECT_TRUE(std::filesystem::is_directory(sim.DriveC() + "/New"));
    EXPECT_FALSE(std::filesystem::exists(sim.DriveC() + "/missing"));
    // Leaves the global record empty for the tests that follow.
    RunOptions = RunOptionsRecord();
}
