#include "wine_pc.h"

#include <cstdlib>

namespace winepc {

void WinePc::SetUp() {
    const char* prefixEnv = std::getenv("ZENTOR_WINE_PREFIX");
    const char* binEnv = std::getenv("ZENTOR_WINE_PC_BIN");
    if (!prefixEnv || !*prefixEnv || !binEnv || !*binEnv)
        GTEST_SKIP()
            << "no Windows PC under Wine (ZENTOR_WINE_PREFIX, ZENTOR_WINE_PC_BIN; scripts/wine-pc.sh)";
    prefix = prefixEnv;
    winePcBin = binEnv;
    Sim::SetUp();
    // Process starts cost Wine a good part of a second, and a tool that has not ended within 20
    // times its expected seconds counts as hanging: the PC's clock runs slower than on Linux.
    timeScale = "40";
    extraEnv["WINEPREFIX"] = prefix;
    extraEnv["WINEDEBUG"] = "-all";
    MakePc();
    MakePackage();
}

scenario::RunResult WinePc::Run(const std::vector<std::string>& args, const std::string& input,
                                const std::string& program) {
    return RunIn(pkg, pkg / program, args, input);
}

scenario::RunResult WinePc::RunIn(const fs::path& cwd, const fs::path& exe,
                                  const std::vector<std::string>& args, const std::string& input) {
    Background run = StartIn(cwd, exe, args);
    return Finish(run, input);
}

void WinePc::MakePackage(const std::vector<std::string>& settings) {
    std::vector<std::string> args = {"new-package", pkg.string(), "--windows", winePcBin.string()};
    args.insert(args.end(), settings.begin(), settings.end());
    const scenario::RunResult r = SimCmd(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
}

// zentor-sim is the Linux one (it changes files only; zentor-run brings the prefix in line before
// every program); the package's programs are the Windows ones, started under Wine.
void WinePc::ExecChild(const fs::path& cwd, const fs::path& exe, const std::vector<std::string>& args) const {
    if (exe.filename() == "zentor-sim")
        Sim::ExecChild(cwd, exe, args);
    EnterChild(cwd);
    fs::path program = exe;
    program += ".exe";
    std::vector<std::string> words = {(winePcBin / "zentor-run.exe").string()};
    words.insert(words.end(), runnerOptions.begin(), runnerOptions.end());
    // The updater's results are 16-bit codes: its journal line has four digits, as on Linux.
    if (exe.filename() == "Zentor_FwUpdate")
        words.insert(words.end(), {"--bits", "16"});
    words.push_back(program.string());
    words.insert(words.end(), args.begin(), args.end());
    scenario::ExecProgram("wine", words);
}

scenario::RunResult WinePc::RunKilledAt(const std::string& text, const std::vector<std::string>& args) {
    runnerOptions = {"--kill-on", text};
    scenario::RunResult r = Run(args);
    runnerOptions.clear();
    return r;
}

} // namespace winepc
