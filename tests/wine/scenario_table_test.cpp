// The same scenarios on the Linux simulated PC and on the Windows PC under Wine: the Windows build
// must agree with the Linux one, its reference, in exit codes, console text, debug log, the dock's
// end state, the journal's device, power, registry and restart actions and the registry's end
// state. Differences that are by design are rewritten by name before the comparison (outcome.h);
// any other fails the case.
#include "outcome.h"
#include "wine_pc.h"

#include <array>
#include <ostream>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using winepc::Outcome;
using winepc::Places;

struct Step {
    Step(std::vector<std::string> words, std::string answer = "", bool hubLauncher = false)
        : args(std::move(words)), input(std::move(answer)), halvet(hubLauncher) {}
    std::vector<std::string> args;
    std::string input;
    // Halvet runs in the hub tool's folder, the updater in the package's.
    bool halvet;
};

struct Case {
    const char* name;
    std::vector<std::string> dock;                   // zentor-sim dock set
    std::vector<std::array<std::string, 3>> machine; // machine.ini section, key, value
    std::vector<std::string> removed;                // package folders taken away
    std::vector<Step> steps;
};

const Case kCases[] = {
    {"VersionList", {}, {}, {}, {{{"/v"}}}},
    {"VersionListWithReport", {}, {}, {}, {{{"/v", "/l"}}}},
    {"SilentUpdateThenCheck", {}, {}, {}, {{{"/u", "/s"}}, {{"1", "/s"}}}},
    {"UpdateAnsweredYes", {}, {}, {}, {{{"/u"}, "y\n"}}},
    {"ServiceCheck", {}, {}, {}, {{{"1"}}}},
    {"ServiceUpdate", {}, {}, {}, {{{"2"}}}},
    {"Update2", {}, {}, {}, {{{"/update2"}}}},
    {"ResetDock", {}, {}, {}, {{{"/r"}}}},
    {"ForcedRestart", {}, {}, {}, {{{"/forcereboot", "/s"}}}},
    {"HalvetHandsOnTheHubToolsCode", {"Dud.ExitCode=0x8007ABCD"}, {}, {}, {{{}, "", true}}},
    // The exit codes the update judges: any non-zero code of a programming tool (also a 32-bit one),
    // a code whose low 16 bits are zero, a retried step, and a tool that says 0 but failed.
    {"AudioToolFails", {"AudioProgram.ExitCode=1"}, {}, {}, {{{"/u", "/s"}}}},
    {"ThunderboltToolCrashes", {"TbtProgram.ExitCode=0xC0000005"}, {}, {}, {{{"/u", "/s"}}}},
    {"HubToolCodeBeyond16Bits", {"Dud.ExitCode=0x00010000"}, {}, {}, {{{"/u", "/s"}}}},
    {"DpHubToolFailsOnce", {"DpProgram.ExitCode=1", "DpProgram.Runs=1"}, {}, {}, {{{"/u", "/s"}}}},
    {"AudioToolSaysZeroButFailed",
     {"AudioProgram.Fail=1", "AudioProgram.ExitCode=0"},
     {},
     {},
     {{{"/u", "/s"}}}},
    // The MCU's answer 5 (retried through the hub tool), the hub speed check's codes, a reading tool
    // that fails.
    {"McuAnswers5Twice", {"McuProgram.ExitCode=5", "McuProgram.Runs=2"}, {}, {}, {{{"/u", "/s"}}}},
    {"HubSpeedCheckAnswers1Then2", {"SpeedCheck2Codes=1,1,2"}, {}, {}, {{{"/v"}}}},
    {"ThunderboltEnumerationFails", {"TbtEnum.ExitCode=1"}, {}, {}, {{{"/v"}}}},
    {"DpVersionFileMissing", {"DpRead.File=none"}, {}, {}, {{{"/v"}}}},
    {"AudioFolderMissing", {}, {}, {"Audio"}, {{{"/u", "/s"}}}},
    {"DockUnplugged", {"Attached=0"}, {}, {}, {{{"/v"}}, {{"/u", "/s"}}}},
    {"PowerWriteFails", {}, {{"Faults", "PowerWriteAC", "fail"}}, {}, {{{"/u", "/s"}}}},
    {"SchemeCannotBeApplied", {}, {{"Faults", "PowerSetActiveScheme", "fail"}}, {}, {{{"/u", "/s"}}}},
    {"DisableVetoed", {}, {{"Faults", "DisableDevNode", "veto"}}, {}, {{{"/u", "/s"}}}},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// One side of the comparison: a scenario harness driven from the test body.
template <typename Base> class Side : public Base {
  public:
    // Base's SetUp makes the PC and package on the Windows side; the Linux one is made here.
    void Begin(bool makePc) {
        Base::SetUp();
        if (makePc) {
            // Slower than the Linux scenario tests' clock: the Wine lanes beside it load the machine,
            // and the dock's restart must keep its lead over the updater's wait for it.
            this->timeScale = "100";
            this->MakePc();
            this->MakePackage();
        }
    }
    void End() { Base::TearDown(); }
    bool Ready() const { return fs::exists(this->pkg / "config.ini"); }

    Outcome Play(const Case& c) {
        if (!c.dock.empty())
            this->DockSet(c.dock);
        for (const auto& [section, key, value] : c.machine)
            this->SetMachine(section, key, value);
        for (const std::string& folder : c.removed)
            fs::remove_all(this->pkg / folder);
        const size_t from = this->Journal().size();
        Outcome o;
        for (const Step& step : c.steps) {
            const scenario::RunResult r =
                step.halvet ? this->RunIn(this->pkg / "USB_HUB3", this->pkg / "Halvet", step.args, step.input)
                            : this->Run(step.args, step.input);
            o.exitCodes.push_back(r.exitCode);
            o.console.push_back(r.out + r.err);
        }
        o.log = this->LogMessages(this->pkg / "debug.log");
        o.dock = this->ReadFile(this->pc / "dock.ini");
        for (const std::string& text : this->JournalTexts(from))
            if (winepc::IsAction(text))
                o.journal.push_back(text);
        if (fs::exists(this->pc / "registry.ini"))
            o.registry = this->ReadFile(this->pc / "registry.ini");
        return o;
    }

    Places Where(bool windows) const {
        Places p;
        // Both show a host folder as Wine does, on drive Z:.
        auto add = [&](const fs::path& place, const std::string& name) {
            std::string w = "Z:" + place.string();
            for (char& ch : w)
                if (ch == '/')
                    ch = '\\';
            p.forms.emplace_back(w, name);
            p.forms.emplace_back(place.string(), name);
        };
        add(this->pkg, "<PKG>");
        add(this->pc, "<PC>");
        // "temporary folder": the prefix's user's, not the simulated PC's account's.
        const passwd* user = getpwuid(getuid());
        p.forms.emplace_back(windows ? std::string("C:\\users\\") + (user ? user->pw_name : "root") + "\\Temp"
                                     : std::string("C:\\Windows\\Temp"),
                             "<TEMP>");
        return p;
    }

    void TestBody() override {}
};

class ScenarioTable : public ::testing::TestWithParam<Case> {};

TEST_P(ScenarioTable, WindowsAgreesWithLinux) {
    const Case& c = GetParam();
    Side<winepc::WinePc> wine;
    wine.Begin(false);
    if (!wine.Ready()) {
        wine.End();
        GTEST_SKIP() << "no Windows PC under Wine";
    }
    Side<scenario::Sim> lin;
    lin.Begin(true);
    const Outcome onLinux = lin.Play(c);
    const Outcome onWine = wine.Play(c);
    const auto differences = winepc::Compare(onLinux, onWine, lin.Where(false), wine.Where(true));
    for (const std::string& d : differences)
        ADD_FAILURE() << c.name << ": " << d;
    lin.End();
    wine.End();
}

INSTANTIATE_TEST_SUITE_P(BothPlatforms, ScenarioTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
