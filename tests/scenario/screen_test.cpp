// The simulated PC's screen and its user, with the small window probe: what the user's script
// does, what the screen report and the screen log show, and how a run that would hang is ended.
#include "harness.h"

#include <sstream>

namespace scenario {
namespace {

// Exit codes the probe's run ends with, as these tests expect: kScriptEnded when the script has
// run out or waits at a step that is never met while the window is still open, kUnansweredBox when
// a message box gets no answer from the script, and kBadScript when user.txt fails to parse.
constexpr uint32_t kScriptEnded = 0x0BAD;
constexpr uint32_t kUnansweredBox = 0x0BAB;
constexpr uint32_t kBadScript = 0x0BAE;

class SimulatedScreen : public Sim {
  protected:
    void SetUp() override {
        Sim::SetUp();
        MakePc(false);
        // Declares a headless screen so the probe can open its window without a host display.
        // NoScreenDeclaredMeansNoWindowWithoutADisplay sets this back to 0, and there the run
        // fails.
        SetMachine("Screen", "Headless", "1");
    }

    // The script goes to user.txt in the PC folder, where the probe reads it. The probe then runs
    // from base with no arguments, so each test's behaviour comes from the script alone.
    RunResult RunProbe(const std::string& script) {
        WriteFile(pc / "user.txt", script);
        return RunIn(base, BinDir() / "window_probe", {});
    }

    // Splits screen.log into lines. std::getline drops each '\n', so the entries compare as bare
    // text.
    std::vector<std::string> ScreenLog() const {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(pc / "screen.log"));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The value of key in section of a screen report, as written (quotes included).
    static std::string Value(const std::string& report, const std::string& section, const std::string& key) {
        // A line starting with '[' switches the section, and only an exact "[section]" line turns
        // it on. Within that section, the first line beginning with "key=" wins. rfind(..., 0) ==
        // 0 is a prefix test, and the '=' keeps key "Text" from matching "TextColour=".
        std::istringstream in(report);
        bool inSection = false;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line[0] == '[')
                inSection = line == "[" + section + "]";
            else if (inSection && line.rfind(key + "=", 0) == 0)
                return line.substr(key.size() + 1);
        }
        // The sentinel tests compare against when the section or key is absent. MessageBox after
        // the exit report is one such case.
        return "<missing>";
    }

    // screen.ini holds the latest report. Numbered files such as screen-1.ini keep each snapshot
    // the script takes.
    std::string Report(const std::string& name = "screen.ini") const { return ReadFile(pc / name); }
};

TEST_F(SimulatedScreen, ReportShowsTheWindowItsControlsAndTheLog) {
    const RunResult r = RunProbe("idle snapshot\n");
    EXPECT_EQ(r.exitCode, kScriptEnded) << r.out << r.err;

    const std::string shot = Report("screen-1.ini");
    EXPECT_EQ(Value(shot, "Screen", "Reason"), "snapshot");
    EXPECT_EQ(Value(shot, "Screen", "Dpi"), "96");
    EXPECT_EQ(Value(shot, "Window", "Title"), "\"Window probe\"");
    // Centred on the 1920 x 1080 work area.
    EXPECT_EQ(Value(shot, "Window", "Rect"), "760,390,1160,690");
    EXPECT_EQ(Value(shot, "Window", "Visible"), "1");
    // The IDs are expected in text order rather than numeric order (14 and 20 come after 102), so
    // the string must keep this order.
    EXPECT_EQ(Value(shot, "Window", "Controls"), "1,100,101,102,14,20");
    EXPECT_EQ(Value(shot, "Control.101", "Kind"), "Button");
    // The caption keeps its blanks inside the quotes. The later click test addresses the button
    // both as "Work" and as " Work ".
    EXPECT_EQ(Value(shot, "Control.101", "Text"), "\" Work \"");
    EXPECT_EQ(Value(shot, "Control.101", "Rect"), "100,240,180,265");
    EXPECT_EQ(Value(shot, "Control.101", "Enabled"), "1");
    EXPECT_EQ(Value(shot, "Control.101", "Font"), "message");
    EXPECT_EQ(Value(shot, "Control.101", "TextColour"), "default");
    EXPECT_EQ(Value(shot, "Control.1", "Font"), "Segoe UI/22");
    EXPECT_EQ(Value(shot, "Control.1", "TextColour"), "#0000FF");
    EXPECT_EQ(Value(shot, "Control.1", "Background"), "#F0F0F0");
    EXPECT_EQ(Value(shot, "Control.1", "Transparent"), "1");
    // Line breaks are written as the two characters \r and \n, so each value stays on one report
    // line.
    EXPECT_EQ(Value(shot, "Control.14", "Text"), "\"ready\\r\\n\"");
    EXPECT_EQ(Value(shot, "Control.14", "ScrolledToBottom"), "1");
    EXPECT_EQ(Value(shot, "Control.20", "Smooth"), "1");
    EXPECT_EQ(Value(shot, "Control.20", "Upper"), "100");
    EXPECT_EQ(Value(shot, "Control.20", "Position"), "0");
    EXPECT_EQ(Value(shot, "Log", "Text"), "\"ready\\r\\n\"");

    // The run ended with the window open: the last report is that of the process end.
    EXPECT_EQ(Value(Report(), "Screen", "Reason"), "exit");
    EXPECT_EQ(Value(Report(), "Window", "Title"), "\"Window probe\"");
    EXPECT_EQ(ScreenLog(),
              (std::vector<std::string>{"snapshot screen-1.ini", "script ended with the window open"}));
    // Every screen log line is also journalled, prefixed with "window_probe: screen: ".
    EXPECT_EQ(Count(Journal(), "window_probe: screen: script ended with the window open"), 1);
    EXPECT_EQ(Count(Journal(), "window_probe: screen: snapshot screen-1.ini"), 1);
}

TEST_F(SimulatedScreen, DpiAndWorkAreaComeFromTheMachine) {
    const RunResult set =
        SimCmd({"pc", "set", "Screen", "Headless=1", "Dpi=144", "Width=1000", "Height=800"});
    ASSERT_EQ(set.status, 0) << set.err;
    // An empty script has no steps, so the run ends at once with the window open.
    const RunResult r = RunProbe("");
    EXPECT_EQ(r.exitCode, kScriptEnded);
    EXPECT_EQ(Value(Report(), "Screen", "Dpi"), "144");
    // The window stays 400 x 300 at 144 DPI. Centred in 1000 x 800, it starts at (1000-400)/2 =
    // 300 and (800-300)/2 = 250, which gives 300,250,700,550.
    EXPECT_EQ(Value(Report(), "Window", "Rect"), "300,250,700,550");
    EXPECT_EQ(Value(Report(), "Log", "Text"), "\"ready at 144 DPI\\r\\n\"");
}

TEST_F(SimulatedScreen, NoScreenDeclaredMeansNoWindowWithoutADisplay) {
    SetMachine("Screen", "Headless", "0");
    // Empty values keep the probe from finding a display through the host environment.
    extraEnv["DISPLAY"] = "";
    extraEnv["WAYLAND_DISPLAY"] = "";
    const RunResult r = RunProbe("now close\n");
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_NE(r.out.find("no screen"), std::string::npos);
    EXPECT_FALSE(fs::exists(pc / "screen.ini"));
}

TEST_F(SimulatedScreen, ClicksFollowTheLogAndADisabledButtonTakesNone) {
    // Work disables its buttons while it writes; the timer brings them back after it.
    const RunResult r = RunProbe("now click \"Work\"\n"
                                 "log \"step 1\" click \" Work \"\n"
                                 "log \"buttons back\" snapshot\n"
                                 "now click \"Exit\"\n");
    // 20 is the code a run ends with after clicking Exit, here and in later tests.
    EXPECT_EQ(r.exitCode, 20u) << r.out << r.err;
    // Only actions are logged: "log" lines are conditions the script waits for. The second click
    // lands while Work has its buttons disabled, so it is recorded as having no effect.
    EXPECT_EQ(ScreenLog(), (std::vector<std::string>{
                               "click \"Work\"",
                               "click \" Work \": the button is disabled, nothing happened",
                               "snapshot screen-1.ini",
                               "click \"Exit\"",
                           }));
    const std::string shot = Report("screen-1.ini");
    // Steps 2 and 3 were written after the disabled click. "buttons back" came before the
    // snapshot, so the snapshot shows the re-enabled button.
    EXPECT_EQ(Value(shot, "Log", "Text"),
              "\"ready\\r\\nwork started\\r\\nstep 1\\r\\nstep 2\\r\\nstep 3\\r\\nbuttons back\\r\\n\"");
    EXPECT_EQ(Value(shot, "Control.101", "Enabled"), "1");
    EXPECT_EQ(Value(shot, "Control.20", "Position"), "99");
    EXPECT_EQ(Value(Report(), "Screen", "Reason"), "exit");
    // Three clicks: the disabled one is journalled as well.
    EXPECT_EQ(Count(Journal(), "window_probe: screen: click"), 3);
}

TEST_F(SimulatedScreen, ClicksThatFindNothingAreRecorded) {
    const RunResult r = RunProbe("now click \"Cancel\"\nidle close\n");
    // A "close" step ends the run with 0, unlike the Exit button's 20.
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(ScreenLog(),
              (std::vector<std::string>{"click \"Cancel\": no such button, nothing happened", "close"}));
}

TEST_F(SimulatedScreen, AnsweredMessageBoxReturnsTheAnswer) {
    const RunResult r = RunProbe("now click \"Ask\"\n"
                                 "box \"Probe question\" answer No\n"
                                 "log \"answer No\" click \"Exit\"\n");
    EXPECT_EQ(r.exitCode, 20u) << r.out << r.err;
    EXPECT_EQ(ScreenLog(),
              (std::vector<std::string>{
                  "click \"Ask\"",
                  "box caption=\"Probe question\" text=\"Go on?\" icon=Warning buttons=YesNo answer=No",
                  "click \"Exit\"",
              }));
    // The report of the box shows it over the window.
    const std::string shot = Report("screen-1.ini");
    // The snapshot taken while the box is up records "box" as its reason.
    EXPECT_EQ(Value(shot, "Screen", "Reason"), "box");
    EXPECT_EQ(Value(shot, "MessageBox", "Caption"), "\"Probe question\"");
    EXPECT_EQ(Value(shot, "MessageBox", "Buttons"), "YesNo");
    // The final report has no box, because the answer closed it.
    EXPECT_EQ(Value(Report(), "MessageBox", "Caption"), "<missing>");
}

TEST_F(SimulatedScreen, MessageBoxThatNobodyAnswersEndsTheRun) {
    const struct {
        const char* script;
        const char* why;
    } cases[] = {
        {"now click \"Ask\"\n", "answer=none: no step waits for it"},
        {"now click \"Ask\"\nbox \"Other\" answer Yes\n", "answer=none: no step waits for it"},
        {"now click \"Ask\"\nbox \"Probe question\" answer OK\n",
         "answer=none: line 2 answers OK, which is no button of the box"},
    };
    for (const auto& c : cases) {
        // Removed so the log checked below holds only this run's lines.
        fs::remove(pc / "screen.log");
        const RunResult r = RunProbe(c.script);
        EXPECT_EQ(r.exitCode, kUnansweredBox) << c.script;
        const auto log = ScreenLog();
        // The click, then the box line with the reason for "answer=none".
        ASSERT_EQ(log.size(), 2u) << c.script;
        EXPECT_EQ(log[1],
                  std::string("box caption=\"Probe question\" text=\"Go on?\" icon=Warning buttons=YesNo ") +
                      c.why);
        EXPECT_EQ(Value(Report(), "Screen", "Reason"), "exit");
        // The exit report still shows the box that was never answered.
        EXPECT_EQ(Value(Report(), "MessageBox", "Text"), "\"Go on?\"");
    }
}

TEST_F(SimulatedScreen, EscapeEndsTheRunOnlyWhileLinesAreWritten) {
    // Escape during Work's writing ends the run with Exit's code, and the log stops at step 2.
    RunResult r = RunProbe("now click \"Work\"\nlog \"step 2\" escape\n");
    EXPECT_EQ(r.exitCode, 20u);
    EXPECT_EQ(Value(Report(), "Log", "Text"), "\"ready\\r\\nwork started\\r\\nstep 1\\r\\nstep 2\\r\\n\"");

    fs::remove(pc / "screen.log");
    // Escape while idle ends nothing, so the run reaches the end of its script.
    r = RunProbe("idle escape\n");
    EXPECT_EQ(r.exitCode, kScriptEnded);
    EXPECT_EQ(ScreenLog(), (std::vector<std::string>{"escape", "script ended with the window open"}));
}

TEST_F(SimulatedScreen, AStepWaitingForWhatNeverComesEndsTheRun) {
    const RunResult r = RunProbe("now snapshot\nlog \"never\" click \"Exit\"\n");
    EXPECT_EQ(r.exitCode, kScriptEnded);
    EXPECT_EQ(ScreenLog().back(), "script waits at line 2 with the window open");
}

TEST_F(SimulatedScreen, AfterStepsCountPcSeconds) {
    // 600 PC seconds take 0.6 s at this scale; the probe reports how much PC time its run took.
    timeScale = "1000";
    const RunResult r = RunProbe("after 600 click \"Exit\"\n");
    EXPECT_EQ(r.exitCode, 20u);
    const size_t at = r.out.find("ran ");
    ASSERT_NE(at, std::string::npos) << r.out;
    // std::stoul stops at the first non-digit after "ran ". 600000 is 600 PC seconds counted in
    // milliseconds.
    EXPECT_GE(std::stoul(r.out.substr(at + 4)), 600000u);
}

TEST_F(SimulatedScreen, BadScriptEndsTheRunBeforeTheWindow) {
    const RunResult r = RunProbe("now snapshot\nnow clik \"Exit\"\n");
    EXPECT_EQ(r.exitCode, kBadScript);
    const std::string why = "bad script: user.txt line 2: unknown action \"clik\"";
    ASSERT_EQ(ScreenLog().size(), 1u);
    // A prefix check, because text may follow the reason.
    EXPECT_EQ(ScreenLog()[0].rfind(why, 0), 0u) << ScreenLog()[0];
    EXPECT_EQ(Count(Journal(), "window_probe: screen: " + why), 1);
    EXPECT_EQ(Value(Report(), "Window", "Exists"), "0");
}

} // namespace
} // namespace scenario
