#pragma once
// The scenario tests' harness on the Windows PC under Wine (docs/windows.md): a fresh simulated PC
// and a package of the Windows programs, run through Wine's Win32 with the emulated dock. The
// programs start through zentor-run, which brings the prefix in line with the PC first and journals
// the full exit code, so RunResult reads as on Linux.
//
// Needs a prefix made by scripts/wine-pc.sh (ZENTOR_WINE_PREFIX) and the folder of the Windows PC's
// programs (ZENTOR_WINE_PC_BIN, build/windows/cross/bin/winepc); without them every test is skipped.
// scripts/test-windows.sh runs them.
#include "../scenario/harness.h"

#include <string>
#include <vector>

namespace winepc {

namespace fs = std::filesystem;

class WinePc : public scenario::Sim {
  protected:
    // A fresh PC with the dock attached, and a package of the Windows programs newer than the dock.
    void SetUp() override;

    // As Sim's, but the output goes through files: processes that Wine starts on the way (its
    // console host, its desktop) keep the standard error they were born with, a pipe would not
    // end before they do.
    scenario::RunResult Run(const std::vector<std::string>& args, const std::string& input = "",
                            const std::string& program = "Zentor_FwUpdate");
    scenario::RunResult RunIn(const fs::path& cwd, const fs::path& exe, const std::vector<std::string>& args,
                              const std::string& input = "");

    // The package of the Windows programs (zentor-sim new-package --windows).
    void MakePackage(const std::vector<std::string>& settings = {});

    // Runs "/u /s" (or other arguments) and ends the updater as soon as a journal line written after
    // its start contains text: killed as a person kills it in the Task Manager.
    scenario::RunResult RunKilledAt(const std::string& text, const std::vector<std::string>& args);

    [[noreturn]] void ExecChild(const fs::path& cwd, const fs::path& exe,
                                const std::vector<std::string>& args) const override;

    fs::path winePcBin;
    std::string prefix;
    // Options of zentor-run for the next runs.
    std::vector<std::string> runnerOptions;
};

} // namespace winepc
