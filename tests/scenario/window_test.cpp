// The window on the simulated PC's screen: a user script clicks, answers boxes, presses Escape or
// closes the window, and the screen reports show what a person would have seen.
#include "harness.h"

#include <chrono>
#include <csignal>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

using namespace scenario;

namespace {

// A package that matches the dock, so an Update finds nothing newer.
const std::vector<std::string> kSameAsDock = {"UsbHub1=0102",   "UsbHub2=0102", "Mcu=1.20",   "Pd1=1.2.03",
                                              "DpHub=1.02.003", "Tbt=43.00",    "Audio=1.0.5"};

// The power setting that ExpectPcAsBefore expects back with AC 1 and DC 2, the values SetUp gives
// it.
const std::string kSuspend = "{2a737441-1930-4402-8d77-b2bebba308a3}.{48e6b7a6-50f5-4782-a5d4-53bb8f07e226}";
// The controller that the update switches off, as the journal's "device disabled" line shows. It
// must be enabled again after every run.
const std::string kXhci = "PCI\\VEN_8086&DEV_15F0&SUBSYS_00008086&REV_06\\7&3A9C1D52&0&00000200E0";
// The dock's network adapter, which must be enabled after every run.
const std::string kLan = "USB\\VID_2F7A&PID_3082\\8CAE4CD15207";

// The log line while the Thunderbolt step runs. The stop tests act when it appears.
const char* const kTbtStep = "Updating Thunderbolt controller & PD firmware...";
// Answering Yes to the first warning box starts the update.
const char* const kUpdateQuestion = "box \"== Warning ==\" answer Yes\n";
// The second box with the same caption is answered No. The tests put it after a whole update, and
// the run still ends with 0.
const char* const kNoRestart = "box \"== Warning ==\" answer No\n";

// One section of a screen report, as key -> value.
using Section = std::map<std::string, std::string>;

// Undoes the report's escapes (\\ \r \n \t \xNN) of a quoted text.
std::string Unescape(const std::string& quoted) {
    // Quotes are dropped only when the text starts with '"' and is at least two characters long.
    // The last character is then removed unchecked.
    std::string text =
        quoted.size() >= 2 && quoted.front() == '"' ? quoted.substr(1, quoted.size() - 2) : quoted;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the end is copied as it is.
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char e = text[++i];
        if (e == 'r')
            out += '\r';
        else if (e == 'n')
            out += '\n';
        else if (e == 't')
            out += '\t';
        else if (e == 'x' && i + 2 < text.size()) {
            // std::stoi throws on digits that are not hex, which fails the test with an exception.
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else
            out += e;
    }
    return out;
}

class Window : public Sim {
  protected:
    void SetUp() override {
        Sim::SetUp();
        MakePc();
        // Screen reports at 96 dpi unless a test changes it.
        Screen(96);
        // No real display, whatever the machine running the tests has.
        extraEnv["DISPLAY"] = "";
        extraEnv["WAYLAND_DISPLAY"] = "";
        // Known power values, set so that ExpectPcAsBefore can see them put back.
        SetMachine("Power", kSuspend + ".AC", "1");
        SetMachine("Power", kSuspend + ".DC", "2");
    }
    void Screen(int dpi) {
        // The headless screen writes reports instead of drawing.
        SetMachine("Screen", "Headless", "1");
        SetMachine("Screen", "Dpi", std::to_string(dpi));
    }
    // Runs the program without arguments while the screen's user follows the script.
    RunResult RunWindow(const std::string& script) {
        // The simulated user reads its steps from pc/user.txt. Running without arguments opens the
        // window.
        WriteFile(pc / "user.txt", script);
        return Run({});
    }

    std::string ScreenLog() const { return ReadFile(pc / "screen.log"); }
    std::vector<std::string> DebugLog() const { return LogMessages(pkg / "debug.log"); }
    std::string MachineIni() const { return ReadFile(pc / "machine.ini"); }
    // A plain text search of machine.ini.
    bool Has(const std::string& text) const { return MachineIni().find(text) != std::string::npos; }
    bool DeviceEnabled(const std::string& instanceId) const {
        // The Enabled=1 line has to follow the InstanceID line directly, with a CR LF between
        // them.
        return Has("InstanceID=" + instanceId + "\r\nEnabled=1");
    }
    // Devices on, the user's power settings back, no record of ours left.
    void ExpectPcAsBefore() const {
        EXPECT_TRUE(Has(kSuspend + ".AC=1\r\n"));
        EXPECT_TRUE(Has(kSuspend + ".DC=2\r\n"));
        EXPECT_FALSE(Has("Enable=0")); // RTD3 of the Thunderbolt controller
        EXPECT_TRUE(DeviceEnabled(kXhci));
        EXPECT_TRUE(DeviceEnabled(kLan));
        // The registry keeps no TY-DOCK-FWUPDATE entry after the run.
        EXPECT_EQ(ReadFile(pc / "registry.ini").find("TY-DOCK-FWUPDATE"), std::string::npos);
    }

    // Starts an update and performs action (a script step such as escape or close) when the
    // Thunderbolt step's line appears. It then checks that the journal shows the controller
    // switched back on, the wake request cleared before the exit line, and the PC restored.
    void StopUpdateInTheThunderboltStep(const std::string& action, uint32_t exitCode) {
        MakePackage();
        const size_t from = Journal().size();
        const RunResult r = RunWindow(std::string("idle click \"Update\"\n") + kUpdateQuestion + "log \"" +
                                      kTbtStep + "\" " + action + "\n");
        EXPECT_EQ(r.exitCode, exitCode) << ScreenLog();
        std::vector<std::string> journal = Journal();
        // The min() guards against a journal shorter than the index taken before the run.
        journal.erase(journal.begin(), journal.begin() + static_cast<long>(std::min(from, journal.size())));
        // The run was stopped with the controller off; it is on again before the process ends.
        const int off = Find(journal, "device disabled: " + kXhci);
        ASSERT_GE(off, 0);
        EXPECT_GT(Find(journal, "device enabled: " + kXhci, off), off);
        // The stop came before the MCU step, so the MCU was never programmed.
        EXPECT_EQ(Find(journal, "MCU programmed"), -1);
        // The PC was kept awake from the start of the update and is let sleep again before the end.
        const int awake = Find(journal, "Zentor_FwUpdate: power request set");
        ASSERT_GE(awake, 0);
        EXPECT_LT(awake, off);
        const int asleep = Find(journal, "Zentor_FwUpdate: power request cleared", off);
        EXPECT_GT(asleep, off);
        // The wake request is cleared before the journal's exit line.
        EXPECT_LT(asleep, Find(journal, "Zentor_FwUpdate: exit code="));
        ExpectPcAsBefore();
        // Exit hides the window; both keep its place.
        EXPECT_EQ(Report()["Window"]["Visible"], exitCode == 20 ? "0" : "1");
        // X=610 is the left edge of the window at 96 dpi, saved at the end of the process.
        EXPECT_NE(ReadFile(pc / "drive_c" / "Windows" / "Zentor_FwUpdate.ini").find("X=610"),
                  std::string::npos);
    }

    // A report ("screen.ini" is the last one, "screen-<n>.ini" the numbered copies) by section.
    std::map<std::string, Section> Report(const std::string& name = "screen.ini") const {
        std::map<std::string, Section> sections;
        std::istringstream in(ReadFile(pc / name));
        std::string line, current;
        while (std::getline(in, line)) {
            if (!line.empty() && line.front() == '[') {
                // The last character of the header line is dropped, on the assumption that it is
                // ']'.
                current = line.substr(1, line.size() - 2);
                // Creates the section even when it holds no keys.
                sections[current];
            } else if (const size_t eq = line.find('='); eq != std::string::npos) {
                sections[current][line.substr(0, eq)] = line.substr(eq + 1);
            }
        }
        return sections;
    }
    std::string LogBox(const std::string& name = "screen.ini") const {
        // The Log section's Text with its escapes undone, that is, the log box as a person would
        // read it.
        return Unescape(Report(name)["Log"]["Text"]);
    }
    // The report a "snapshot" step wrote, by its number among the snapshots.
    std::string Snapshot(int n) const {
        std::istringstream in(ScreenLog());
        std::string line;
        int seen = 0;
        while (std::getline(in, line))
            if (line.rfind("snapshot ", 0) == 0 && ++seen == n)
                return line.substr(9);
        return "";
    }
    // The report written when the n-th message box was answered.
    std::string BoxReport(int n) const {
        int seen = 0;
        // Numbered copies are read from 1 upward until the first number that has no file. Only
        // reports whose reason is "box" count toward n.
        for (int i = 1; fs::exists(pc / ("screen-" + std::to_string(i) + ".ini")); ++i) {
            const std::string name = "screen-" + std::to_string(i) + ".ini";
            if (Report(name)["Screen"]["Reason"] == "box" && ++seen == n)
                return name;
        }
        return "";
    }
    // Controls 100 to 103 are the Exit, Check, Update and About buttons. at() throws when a
    // control or its Enabled key is missing.
    static void ExpectButtons(const std::map<std::string, Section>& report, const std::string& enabled,
                              const std::string& when) {
        for (int id : {100, 101, 102, 103})
            EXPECT_EQ(report.at("Control." + std::to_string(id)).at("Enabled"), enabled) << when << " " << id;
    }
};

} // namespace

TEST_F(Window, OpensWithTheNoticeAndTheOpeningLinesAndClosesWithZero) {
    MakePackage();
    // The script takes a snapshot while idle, then closes the window.
    const RunResult r = RunWindow("idle snapshot\nidle close\n");
    EXPECT_EQ(r.exitCode, 0u) << ScreenLog();
    EXPECT_EQ(r.out, ""); // the window's lines never reach the console
    auto report = Report(Snapshot(1));
    // Report values are raw, so the title keeps its quotes.
    EXPECT_EQ(report["Window"]["Title"], "\"Orvana Thunderbolt 3 Dock Varo_Vantra Dock firmware update\"");
    EXPECT_EQ(report["Window"]["Visible"], "1");
    // The window's controls in the order the report lists them.
    EXPECT_EQ(report["Window"]["Controls"], "12,11,13,20,100,101,102,103,14");
    EXPECT_EQ(Unescape(report["Control.11"]["Text"]),
              "1. Your computer battery life if over 25%. \r\n2. Do not unplug the dock during update. \r\n"
              "3. Do not put your computer into sleep or hibernate mode during update.");
    EXPECT_EQ(Unescape(report["Control.12"]["Text"]), "Before continuing, ensure the following:");
    EXPECT_EQ(Unescape(report["Control.13"]["Text"]), "Information:");
    EXPECT_EQ(report["Control.100"]["Text"], "\" Exit \"");
    EXPECT_EQ(report["Control.101"]["Text"], "\" Check \"");
    EXPECT_EQ(report["Control.102"]["Text"], "\" Update \"");
    EXPECT_EQ(report["Control.103"]["Text"], "\" About \"");
    ExpectButtons(report, "1", "at the start");
    EXPECT_EQ(report["Control.20"]["Smooth"], "1");
    EXPECT_EQ(report["Control.20"]["Upper"], "100");
    EXPECT_EQ(report["Control.20"]["Position"], "0");
    // Colours: the notice blue, the captions black, all on the panel grey; the log box's empty area
    // in the grey of its text background; the buttons as the platform paints them.
    EXPECT_EQ(report["Control.11"]["TextColour"], "#0000FF");
    EXPECT_EQ(report["Control.12"]["TextColour"], "#000000");
    EXPECT_EQ(report["Control.13"]["TextColour"], "#000000");
    for (int id : {11, 12, 13}) {
        EXPECT_EQ(report["Control." + std::to_string(id)]["Background"], "#F0F0F0") << id;
        EXPECT_EQ(report["Control." + std::to_string(id)]["Transparent"], "1") << id;
    }
    EXPECT_EQ(report["Control.14"]["TextColour"], "default");
    EXPECT_EQ(report["Control.14"]["Background"], "#F0F0F0");
    EXPECT_EQ(report["Control.100"]["Background"], "default");
    EXPECT_EQ(report["Control.14"]["ScrolledToBottom"], "1");

    const std::string log = LogBox(Snapshot(1));
    // regex_match covers the whole box, so nothing but these five opening lines may be there.
    // "={67}" stands for a rule of 67 '=' characters.
    const std::regex opening("Orvana Thunderbolt 3 dock FW utility V[0-9]+\\.[0-9]+\\.[0-9]+\\.0\r\n"
                             "Firmware package version: [0-9]+\\.[0-9]+\\.[0-9]+\\.0\r\n"
                             "={67}\r\n"
                             "Date: [0-9]{4}/[0-9]{2}/[0-9]{2}\r\n"
                             "Time: [0-9]{2}:[0-9]{2}:[0-9]{2}\r\n");
    EXPECT_TRUE(std::regex_match(log, opening)) << log;
    const auto debug = DebugLog();
    EXPECT_GE(Find(debug, "---------------OninitDialog-------------\n"), 0);
    EXPECT_GE(Find(debug, "Tool version: "), 0);
    EXPECT_GE(Find(debug, "Product version: "), 0);
    EXPECT_EQ(Find(debug, "Dock connection checking"), -1); // nothing is looked for before a button

    // The close command kept the window's place at its process end; nothing was restored or hidden.
    EXPECT_EQ(Report()["Window"]["Visible"], "1");
    // Y=240 is the top edge of the window at 96 dpi, the same value found in the layout test.
    const std::string position = ReadFile(pc / "drive_c" / "Windows" / "Zentor_FwUpdate.ini");
    EXPECT_NE(position.find("[Settings]"), std::string::npos) << position;
    EXPECT_NE(position.find("X=610"), std::string::npos) << position;
    EXPECT_NE(position.find("Y=240"), std::string::npos) << position;
}

TEST_F(Window, ControlsSitWhereTheLayoutPutsThemAtEachDpi) {
    MakePackage();
    struct Case {
        int dpi;
        std::string window;
        std::map<int, std::string> rects;
        std::string fonts; // caption, notice text, info caption
    };
    // At 144 dpi the window grows by 144 / 96 = 1.5, from 700 x 600 to 1050 x 900. The caption
    // font grows from 28 to 42 and the notice font from 22 to 33. Margins such as 10 and 12 stay
    // the same.
    const std::vector<Case> cases = {
        {96,
         "610,240,1310,840",
         {{12, "12,12,675,45"},
          {11, "20,65,675,137"},
          {101, "10,187,110,218"},
          {102, "120,187,220,218"},
          {100, "465,187,565,218"},
          {103, "575,187,675,218"},
          {13, "10,230,675,257"},
          {14, "10,267,675,514"},
          {20, "10,526,675,550"}},
         "Segoe UI/28 Segoe UI/22 Segoe UI/22"},
        {144,
         "435,90,1485,990",
         {{12, "12,12,1012,59"},
          {11, "20,79,1012,184"},
          {101, "10,259,160,298"},
          {102, "170,259,320,298"},
          {100, "702,259,852,298"},
          {103, "862,259,1012,298"},
          {13, "10,310,1012,348"},
          {14, "10,358,1012,777"},
          {20, "10,789,1012,825"}},
         "Segoe UI/42 Segoe UI/33 Segoe UI/33"},
    };
    for (const Case& c : cases) {
        // Only the dpi changes between cases. The PC and package stay the same.
        Screen(c.dpi);
        const RunResult r = RunWindow("idle snapshot\nidle close\n");
        EXPECT_EQ(r.exitCode, 0u) << c.dpi;
        auto report = Report();
        EXPECT_EQ(report["Screen"]["Dpi"], std::to_string(c.dpi));
        EXPECT_EQ(report["Window"]["Rect"], c.window) << c.dpi;
        for (const auto& [id, rect] : c.rects)
            EXPECT_EQ(report["Control." + std::to_string(id)]["Rect"], rect) << c.dpi << " control " << id;
        EXPECT_EQ(report["Control.12"]["Font"] + " " + report["Control.11"]["Font"] + " " +
                      report["Control.13"]["Font"],
                  c.fonts)
            << c.dpi;
        // Buttons and the log box use the platform's message font at every dpi.
        for (int id : {100, 101, 102, 103, 14})
            EXPECT_EQ(report["Control." + std::to_string(id)]["Font"], "message") << c.dpi << " " << id;
    }
}

TEST_F(Window, EscapeWhileIdleDoesNothing) {
    MakePackage();
    // Escape while idle leaves the window open, so the later close step still runs and the exit
    // code is 0.
    const RunResult r = RunWindow("idle escape\nidle close\n");
    EXPECT_EQ(r.exitCode, 0u) << ScreenLog();
    EXPECT_NE(ScreenLog().find("escape\n"), std::string::npos);
}

TEST_F(Window, CheckListsEveryVersionInTheFullFormAndGivesTheButtonsBackByTheTimer) {
    MakePackage();
    // The second step snapshots the window during the check. The third clicks Update while the
    // versions are being read. The fourth snapshots once idle again.
    const RunResult r = RunWindow("idle click \"Check\"\n"
                                  "log \"Initializing...\" snapshot\n"
                                  "log \"Reading version from chip\" click \"Update\"\n"
                                  "idle snapshot\n"
                                  "idle close\n");
    EXPECT_EQ(r.exitCode, 0u) << ScreenLog();
    // Disabled while the check runs: a click then does nothing.
    const auto during = Report(Snapshot(1));
    ExpectButtons(during, "0", "during the check");
    EXPECT_NE(ScreenLog().find("click \"Update\": the button is disabled, nothing happened"),
              std::string::npos)
        << ScreenLog();
    // Back once the timer has fired after the check.
    const auto after = Report(Snapshot(2));
    ExpectButtons(after, "1", "after the check");
    // The bar is full, at its upper limit of 100.
    EXPECT_EQ(after.at("Control.20").at("Position"), "100");

    const std::string log = LogBox(Snapshot(2));
    // "[^]*" matches any text, line ends included, so the rest of the box is checked by the
    // listing below.
    const std::regex opening("Orvana Thunderbolt 3 dock FW utility V[0-9.]+\r\n"
                             "Firmware package version: [0-9.]+ \r\n" // Check's line ends in a blank
                             "={67}\r\nDate: [0-9/]{10}\r\nTime: [0-9:]{8}\r\n"
                             "Initializing...\r\n\r\n"
                             "MAC Address = 8C-AE-4C-D1-52-07\n\r\n"
                             "Firmware package version: [0-9.]+\r\n"
                             "[^]*");
    EXPECT_TRUE(std::regex_match(log, opening)) << log;
    // The Check's full form: short labels, the current text and the package text in ten columns,
    // and each line ending with "\n\r\n".
    const std::string listing = "Tbt NVM version =     43.00 [Need upgrade to      44.00]\n\r\n"
                                "Pd FW version =    1.2.03 [Need upgrade to     1.2.04]\n\r\n"
                                "UsbHub1 FW version =      0102 [Need upgrade to       0103]\n\r\n"
                                "UsbHub2 FW version =      0102 [Need upgrade to       0103]\n\r\n"
                                "MCU FW version =      1.20 [Need upgrade to       1.21]\n\r\n"
                                "DP hub FW version =  1.02.003 [Need upgrade to   1.02.004]\n\r\n"
                                "Audio FW version =     1.0.5 [Need upgrade to      1.0.6]\n\r\n";
    // Guards substr against a log box shorter than the listing.
    ASSERT_GE(log.size(), listing.size());
    EXPECT_EQ(log.substr(log.size() - listing.size()), listing) << log;
}

TEST_F(Window, CheckOfAnUpToDateDockListsTheValuesWithoutAPlan) {
    MakePackage(kSameAsDock);
    const RunResult r = RunWindow("idle click \"Check\"\nidle snapshot\nidle close\n");
    EXPECT_EQ(r.exitCode, 0u) << ScreenLog();
    const std::string log = LogBox(Snapshot(1));
    // Each value line stands between line ends and carries no mark.
    for (const char* line :
         {"\r\nTbt NVM version =     43.00\r\n", "\r\nPd FW version =    1.2.03\r\n",
          "\r\nUsbHub1 FW version =      0102\r\n", "\r\nMCU FW version =      1.20\r\n",
          "\r\nDP hub FW version =  1.02.003\r\n", "\r\nAudio FW version =      1.0.5\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
}

TEST_F(Window, WithoutTheDockEveryPressReportsItAndLooksAgain) {
    // The PC has no dock attached.
    MakePc(false);
    MakePackage();
    // MakePc builds the machine again, so the headless screen is set up again.
    Screen(96);
    // Update asks its question before looking for the dock, so the Error box comes after the Yes.
    const RunResult r = RunWindow("idle click \"Check\"\n"
                                  "box \"Error\" answer OK\n"
                                  "idle click \"Update\"\n"
                                  "box \"== Warning ==\" answer Yes\n"
                                  "box \"Error\" answer OK\n"
                                  "idle click \"Check\"\n"
                                  "box \"Error\" answer OK\n"
                                  "idle snapshot\n"
                                  "idle close\n");
    EXPECT_EQ(r.exitCode, 0u) << ScreenLog();
    const std::string box = "box caption=\"Error\" text=\"Can't found Dock, Please check your connection!\" "
                            "icon=Error buttons=OK answer=OK";
    const std::string screenLog = ScreenLog();
    size_t count = 0;
    // Each search starts one byte past the last hit, which counts every occurrence of the box.
    for (size_t at = screenLog.find(box); at != std::string::npos; at = screenLog.find(box, at + 1))
        ++count;
    EXPECT_EQ(count, 3u) << screenLog;
    const auto debug = DebugLog();
    EXPECT_EQ(Count(debug, "Dock connection check fail"), 3);
    EXPECT_EQ(Count(debug, "Dock connection checking..."), 3); // each press looked again
    ExpectButtons(Report(Snapshot(1)), "1", "after the last press");
    // Nothing after the missing dock: no identity, no versions.
    EXPECT_EQ(LogBox(Snapshot(1)).find("MAC Address"), std::string::npos);
}

TEST_F(Window, UpdateAfterCheckListsThePlanFirstAndDetectsNoMore) {
    MakePackage();
    const size_t from = Journal().size();
    // The Check comes first. The update afterwards reuses what the Check found.
    const RunResult r = RunWindow(std::string("idle click \"Check\"\nidle click \"Update\"\n") +
                                  kUpdateQuestion + kNoRestart + "idle snapshot\nidle close\n");
    EXPECT_EQ(r.exitCode, 0u) << ScreenLog();
    // Before the question: the Check's plan, with the Update listing's form of the Thunderbolt line.
    const std::string before = LogBox(BoxReport(1)); // as the question found it
    const std::string plan = "Initializing...\r\n\r\n"
                             "Tbt NVM version =     43.00s [Need upgrade to      44.00]\n\r\n"
                             "Pd FW version =    1.2.03 [Need upgrade to     1.2.04]\n\r\n"
                             "UsbHub1 FW version =      0102 [Need upgrade to       0103]\n\r\n"
                             "UsbHub2 FW version =      0102 [Need upgrade to       0103]\n\r\n"
                             "MCU FW version =      1.20 [Need upgrade to       1.21]\n\r\n"
                             "DP hub FW version =  1.02.003 [Need upgrade to   1.02.004]\n\r\n"
                             "Audio FW version =     1.0.5 [Need upgrade to      1.0.6]\n\r\n";
    ASSERT_GE(before.size(), plan.size());
    EXPECT_EQ(before.substr(before.size() - plan.size()), plan) << before;
    EXPECT_NE(before.find("Firmware package version: 2.1.0.0\r\n"), std::string::npos) << before; // no blank

    const auto debug = DebugLog();
    // The update neither looked for the dock again nor read the versions again.
    EXPECT_EQ(Count(debug, "Dock connection checking..."), 1); // the Check's only
    EXPECT_EQ(Count(debug, "Reading version from chip"), 1);
    EXPECT_GE(Find(debug, "-----------OnUpdate-------\n"), 0);
    EXPECT_GE(Find(debug, "call OnBnClickedStart()\n"), 0);
    const auto journal = Journal();
    // Only journal entries from this run count.
    EXPECT_GE(Find(journal, "Thunderbolt NVM programmed to 44.00", static_cast<int>(from)), 0);
    EXPECT_GE(Find(journal, "MCU programmed to 1.21", static_cast<int>(from)), 0);
    const std::string after = LogBox(Snapshot(1));
    EXPECT_NE(after.find("Firmware update completed!\r\n"), std::string::npos) << after;
    ExpectButtons(Report(Snapshot(1)), "1", "after the update");
    ExpectPcAsBefore();
}

TEST_F(Window, UpdateWithoutCheckListsTheShortFormAfterTheQuestion) {
    MakePackage();
    const RunResult r = RunWindow(std::string("idle click \"Update\"\n") + kUpdateQuestion + kNoRestart +
                                  "idle snapshot\nidle close\n");
    EXPECT_EQ(r.exitCode, 0u) << ScreenLog();
    const std::string before = LogBox(BoxReport(1)); // as the question found it
    // Before the question no version has been read, so the box ends with "Initializing...".
    EXPECT_EQ(before.find("version ="), std::string::npos) << before;
    EXPECT_TRUE(before.ends_with("Initializing...\r\n\r\n")) << before;
    const std::string after = LogBox(Snapshot(1));
    // The update's short form: full labels, the value in wider columns, and no marks.
    const std::string listing = "Tbt NVM version =      43.00\n\r\n"
                                "Pd      FW version =     1.2.03\n\r\n"
                                "UsbHub1 FW version =       0102\n\r\n"
                                "UsbHub2 FW version =       0102\n\r\n"
                                "MCU     FW version =       1.20\n\r\n"
                                "DpHub   FW version =   1.02.003\n\r\n"
                                "Audio   FW version =      1.0.5\n\r\n";
    EXPECT_NE(after.find(listing), std::string::npos) << after;
    // The listing comes before the line that starts the firmware update.
    EXPECT_LT(after.find(listing), after.find("--- Update firmware start at ")) << after;
    EXPECT_EQ(after.find("[Need upgrade to"), std::string::npos) << after;
    EXPECT_EQ(Count(DebugLog(), "Dock connection checking..."), 1);
}

TEST_F(Window, ForceUpdateAllUpdatesEveryComponentWithoutReadingVersions) {
    MakePackage(kSameAsDock);
    SetConfig("configuration", "ForceUpdate_All", "1");
    const size_t from = Journal().size();
    const RunResult r = RunWindow(std::string("idle click \"Update\"\n") + kUpdateQuestion + kNoRestart +
                                  "idle snapshot\nidle close\n");
    EXPECT_EQ(r.exitCode, 0u) << ScreenLog();
    const std::string log = LogBox(Snapshot(1));
    // The force path announces itself right after "Initializing...".
    EXPECT_NE(log.find("Initializing...\r\n\r\nForce update all firmware!\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("*** Force update all ***\n\r\n"), std::string::npos) << log;
    // No listing of the window's own: neither form.
    EXPECT_EQ(log.find("[Need upgrade to"), std::string::npos) << log;
    EXPECT_EQ(log.find("MCU     FW version ="), std::string::npos) << log;
    // The box asking whether to force an update is not shown when the key already forces it.
    EXPECT_EQ(ScreenLog().find("Warnning"), std::string::npos);
    const auto debug = DebugLog();
    EXPECT_EQ(Find(debug, "Reading version from chip"), -1);
    EXPECT_EQ(Count(debug, "Dock connection checking..."), 1);
    const auto journal = Journal();
    // Every component is programmed with the package's versions, which equal the dock's.
    for (const char* step : {"audio programmed to 1.0.5", "DP hub programmed to 1.02.003",
                             "Thunderbolt NVM programmed to 43.00", "MCU programmed to 1.20"})
        EXPECT_GE(Find(journal, step, static_cast<int>(from)), 0) << step;
}

TEST_F(Window, NothingToUpdateAsksWhetherToForceIt) {
    struct Case {
        const char* answer;
        bool updates;
    };
    MakePackage(kSameAsDock);
    // Both answers run in the same PC with the same package.
    for (const Case& c : {Case{"Yes", true}, Case{"No", false}}) {
        const size_t from = Journal().size();
        // The second box asks whether to force. Yes leads to the later warning box, which
        // kNoRestart answers.
        std::string script = std::string("idle click \"Update\"\n") + kUpdateQuestion +
                             "box \"Warnning\" answer " + c.answer + "\n";
        if (c.updates)
            script += kNoRestart;
        const RunResult r = RunWindow(script + "idle snapshot\nidle close\n");
        EXPECT_EQ(r.exitCode, 0u) << c.answer << ScreenLog();
        EXPECT_NE(ScreenLog().find(
                      "box caption=\"Warnning\" text=\"\\nYour dock firmware is the latest version, no "
                      "need to upgrade. Do you want to forece update all firmware?\" icon=None "
                      "buttons=YesNo answer=" +
                      std::string(c.answer)),
                  std::string::npos)
            << ScreenLog();
        const auto journal = Journal();
        EXPECT_EQ(Find(journal, "audio programmed to 1.0.5", static_cast<int>(from)) >= 0, c.updates)
            << c.answer;
        EXPECT_EQ(Find(journal, "MCU programmed to 1.20", static_cast<int>(from)) >= 0, c.updates)
            << c.answer;
        EXPECT_EQ(Find(DebugLog(), "call OnBnClickedStart()\n"), -1) << c.answer; // not through the count
        ExpectButtons(Report(Snapshot(1)), "1", c.answer);
        // Removing these logs lets the second pass's Snapshot(1) and Find see only its own run.
        fs::remove(pc / "screen.log");
        fs::remove(pkg / "debug.log");
    }
}

TEST_F(Window, WithoutTheTitanRidgeHostTheThunderboltAndPdLinesAreLeftOut) {
    MakePackage();
    SetConfig("Configuration", "SimulateNoneTbtHost", "1");
    // An Update followed by a Check, so that both listing forms are seen without the controller.
    const RunResult r = RunWindow(std::string("idle click \"Update\"\n") + kUpdateQuestion + kNoRestart +
                                  "idle snapshot\nidle click \"Check\"\nidle snapshot\nidle close\n");
    EXPECT_EQ(r.exitCode, 0u) << ScreenLog();
    for (int n : {1, 2}) {
        const std::string log = LogBox(Snapshot(n));
        EXPECT_NE(log.find("UsbHub1 FW version ="), std::string::npos) << log;
        EXPECT_NE(log.find("Audio"), std::string::npos) << log;
        EXPECT_EQ(log.find("Tbt NVM version"), std::string::npos) << log;
        // The short form's PD label.
        EXPECT_EQ(log.find("Pd      FW version"), std::string::npos) << log;
        // The full form's PD label.
        EXPECT_EQ(log.find("Pd FW version"), std::string::npos) << log;
    }
}

TEST_F(Window, AboutShowsBothVersionsAndFillsTheBar) {
    MakePackage();
    const RunResult r = RunWindow("idle click \"About\"\n"
                                  "box \"About Tarvix Dock Firmware Update Tool\" answer OK\n"
                                  "idle snapshot\nidle close\n");
    EXPECT_EQ(r.exitCode, 0u) << ScreenLog();
    EXPECT_TRUE(
        std::regex_search(ScreenLog(), std::regex("box caption=\"About Tarvix Dock Firmware Update Tool\" "
                                                  "text=\"Tool Version=[0-9.]+\\\\n\\\\rFirmware package "
                                                  "Version=2\\.1\\.0\\.0\" icon=None buttons=OK")))
        << ScreenLog();
    const auto report = Report(Snapshot(1));
    // About also fills the bar to 100.
    EXPECT_EQ(report.at("Control.20").at("Position"), "100");
    ExpectButtons(report, "1", "after About");
}

// Escape while lines are written ends through Exit (20); the close command ends with 0. Either way
// the dock's adapter and controller are switched on and the power settings put back first.
TEST_F(Window, EscapeInTheMiddleOfAnUpdateEndsWithTwentyAndLeavesThePcAsItWas) {
    // Escape while the Thunderbolt step writes lines.
    StopUpdateInTheThunderboltStep("escape", 20);
}

TEST_F(Window, CloseInTheMiddleOfAnUpdateEndsWithZeroAndLeavesThePcAsItWas) {
    // Close at the same point.
    StopUpdateInTheThunderboltStep("close", 0);
}

// With every log line echoed in the window, the restore writes lines (which pump) after the key
// was taken: the end runs once and still leaves nothing changed.
TEST_F(Window, EscapeWithTheLogEchoedInTheWindowEndsOnce) {
    // ShowLog2File echoes every log line in the window.
    SetConfig("Configuration", "ShowLog2File", "1");
    StopUpdateInTheThunderboltStep("escape", 20);
    // The end with its restore ran once, though the restore's own lines pumped the window again.
    EXPECT_EQ(Count(Journal(), "Zentor_FwUpdate: exit code="), 1);
}

// Escape pressed while a tool of Check or Update runs, not only while a line is written, ends the
// program with 20 at once, after the restore; the tool itself is left to run.
TEST_F(Window, EscapeWhileAToolRunsEndsCheckAndUpdateWithTwenty) {
    struct Case {
        const char* name;
        const char* slowTool; // its run time in PC seconds goes far beyond the escape
        const char* toolLine; // the journal line of that tool's start
        std::string steps;    // up to the start of the slow tool
    } cases[] = {
        {"Check", "TbtEnum.Time=1000", "FwUpdateCmd.exe: started with EnumUpdatableDevices",
         "idle click \"Check\"\nlog \"Initializing...\" snapshot\n"},
        {"Update", "AudioProgram.Time=1000", "FWUpdate.exe: started with /s /force",
         std::string("idle click \"Update\"\n") + kUpdateQuestion +
             "log \"Audio FW version   = \" snapshot\n"},
    };
    for (const Case& c : cases) {
        // Labels each failure with the case's name.
        SCOPED_TRACE(c.name);
        // MakePc builds the machine again, so the screen and power settings from SetUp are set
        // once more.
        MakePc();
        Screen(96);
        SetMachine("Power", kSuspend + ".AC", "1");
        SetMachine("Power", kSuspend + ".DC", "2");
        MakePackage();
        // Makes the tool run far past the moment of the Escape.
        DockSet({c.slowTool});
        const size_t from = Journal().size();
        // The Escape comes 200 script time units after the snapshot that marks the slow tool's
        // start.
        const RunResult r = RunWindow(c.steps + "after 200 escape\n");
        EXPECT_EQ(r.exitCode, 20u) << ScreenLog();
        std::vector<std::string> journal = Journal();
        journal.erase(journal.begin(), journal.begin() + static_cast<long>(std::min(from, journal.size())));
        const int tool = Find(journal, c.toolLine);
        ASSERT_GE(tool, 0);
        // 0x0014 is 20.
        const int exit = Find(journal, "Zentor_FwUpdate: exit code=0x0014", tool);
        EXPECT_GT(exit, tool);
        // The tool had not ended when the program did.
        const std::string toolName = std::string(c.toolLine).substr(0, std::string(c.toolLine).find(':'));
        EXPECT_EQ(
            Find(std::vector<std::string>(journal.begin() + tool, journal.begin() + std::max(exit, tool)),
                 toolName + ": exit code="),
            -1);
        ExpectPcAsBefore();
    }
}

// The console the window shares closes (or the session ends) in the middle of an update: the window
// ends as by its close command, with 0, and leaves the PC as it was.
TEST_F(Window, TheEndOfTheConsoleDuringAnUpdateEndsLikeTheCloseCommand) {
    MakePackage();
    DockSet({"AudioProgram.Time=600"});
    // The script is written directly because the run is started in the background. The final step
    // waits long enough that the program is still running when the signal arrives.
    WriteFile(pc / "user.txt", std::string("idle click \"Update\"\n") + kUpdateQuestion +
                                   "log \"Audio FW version   = \" snapshot\nafter 100000 snapshot\n");
    const size_t from = Journal().size();
    Background run = Start({});
    // Real time, not PC time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Only journal entries added after the index taken before the start are searched for the audio
    // tool's start.
    auto started = [&] {
        const auto journal = Journal();
        return Find(std::vector<std::string>(
                        journal.begin() + static_cast<long>(std::min(from, journal.size())), journal.end()),
                    "FWUpdate.exe: started with /s /force") >= 0;
    };
    // Polls every 2 ms until the audio programming has started or the deadline has passed.
    while (!started() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(started());
    // SIGHUP stands in for the console closing while the slow audio programming runs.
    kill(run.pid, SIGHUP);
    // Waits for the program to end and collects its result.
    const RunResult r = Finish(run);
    EXPECT_EQ(r.exitCode, 0u) << ScreenLog();
    EXPECT_GE(Find(DebugLog(),
                   "The console closes, the user logs off or Windows shuts down: what the run changed "
                   "is put back"),
              0);
    ExpectPcAsBefore();
}

TEST_F(Window, ExitEndsWithTwenty) {
    MakePackage();
    const RunResult r = RunWindow("idle click \"Exit\"\n");
    // Exit ends with 20 and hides the window, and the PC is unchanged because no update ran.
    EXPECT_EQ(r.exitCode, 20u) << ScreenLog();
    EXPECT_EQ(Report()["Window"]["Visible"], "0");
    ExpectPcAsBefore();
}
