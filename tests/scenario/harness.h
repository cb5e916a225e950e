#pragma once
// Runs the built programs in a fresh simulated PC and reads back what they left.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace scenario {

namespace fs = std::filesystem;

struct RunResult {
    int status = -1;       // the 8-bit process status
    uint32_t exitCode = 0; // the full Windows exit code, from the journal (status when none)
    bool journalled = false;
    std::string out;
    std::string err;
};

struct LogRecord {
    std::string stamp;   // "2020/03/04 09:05:07"
    std::string message; // the text after " :"
};

class Sim : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh PC (with the dock unless told otherwise) and package.
    void MakePc(bool withDock = true);
    void MakePackage(const std::vector<std::string>& versions = {});

    // Runs a program of the package (or a bin/ program) with the simulated PC's environment.
    RunResult Run(const std::vector<std::string>& args, const std::string& input = "",
                  const std::string& program = "Zentor_FwUpdate");
    // In a forked child: the simulated PC's environment, then the program (the Windows PC's tests
    // start it under Wine instead).
    [[noreturn]] virtual void ExecChild(const fs::path& cwd, const fs::path& exe,
                                        const std::vector<std::string>& args) const;
    // In a forked child: the current directory and the simulated PC's environment.
    void EnterChild(const fs::path& cwd) const;
    RunResult Collect(int pid, size_t journalBefore, const std::string& program, RunResult result);
    RunResult RunIn(const fs::path& cwd, const fs::path& exe, const std::vector<std::string>& args,
                    const std::string& input = "");
    RunResult SimCmd(const std::vector<std::string>& args);

    // A run that goes on while the test does more: its standard input stays open until Finish.
    struct Background {
        int pid = -1;
        int input = -1;
        fs::path out, err;
        size_t journalBefore = 0;
        std::string program;
    };
    Background Start(const std::vector<std::string>& args, const std::string& program = "Zentor_FwUpdate");
    Background StartIn(const fs::path& cwd, const fs::path& exe, const std::vector<std::string>& args);
    RunResult Finish(Background& run, const std::string& input = "");
    // A run whose standard output nobody reads: its reader has gone before the program writes.
    RunResult RunWithClosedOutput(const std::vector<std::string>& args);

    // config.ini of the package: set a key.
    void SetConfig(const std::string& section, const std::string& key, const std::string& value);
    void SetMachine(const std::string& section, const std::string& key, const std::string& value);
    void RemoveMachineSection(const std::string& section);
    void DockSet(const std::vector<std::string>& assignments);

    // Debug-log records of a UTF-16LE log file.
    std::vector<LogRecord> LogRecords(const fs::path& file) const;
    std::vector<std::string> LogMessages(const fs::path& file) const;
    std::vector<std::string> Journal() const;
    // The journal's texts from line from on, without their time stamps ("<program>: <text>").
    std::vector<std::string> JournalTexts(size_t from) const;
    // Files in a folder whose name ends with suffix, in name order (for per-dock files: oldest first).
    std::vector<fs::path> FilesEndingWith(const fs::path& folder, const std::string& suffix) const;

    static std::string ReadFile(const fs::path& file);
    static void WriteFile(const fs::path& file, const std::string& bytes);

    fs::path base; // temporary folder of the test
    fs::path pc;   // the simulated PC
    fs::path pkg;  // the firmware package
    std::string timeScale = "400";
    std::map<std::string, std::string> extraEnv;
};

fs::path BinDir();
// Replaces the process by the program (in a forked child; a bare name is looked for on PATH); ends
// it with 127 when that fails.
[[noreturn]] void ExecProgram(const fs::path& exe, const std::vector<std::string>& args);

// Index of the first message containing text at or after from, or -1.
int Find(const std::vector<std::string>& messages, const std::string& text, int from = 0);
int Count(const std::vector<std::string>& messages, const std::string& text);

} // namespace scenario
