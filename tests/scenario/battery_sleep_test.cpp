// An update the PC's power cannot cut short: no update starts on a battery below the threshold, and
// the PC is kept from sleeping while the dock is updated, the request given back on every end.
#include "harness.h"

using namespace scenario;

namespace {

// With .AC or .DC appended, the key under which SleepAfter sets the PC's sleep timeout in seconds;
// "0" means it never sleeps, as the last case of the sleep table shows.
const std::string kSleep = "{238c9fa8-0aad-41ed-83f4-97be242c8f20}.{29f6c1db-86da-48c5-9fdb-f2b67b1f44da}";
// Journal prefix of the in-effect USB setting; the tests append " AC=n" or " DC=n" to find each
// change.
const std::string kSuspendInEffect =
    "power setting in effect: {2a737441-1930-4402-8d77-b2bebba308a3} {48e6b7a6-50f5-4782-a5d4-53bb8f07e226}";
// Journal lines the updater writes as it takes and gives back its power request; the tests find
// them by their exact text.
const char* const kRequestSet =
    "Zentor_FwUpdate: power request set: system required (Updating the dock's firmware)";
const char* const kRequestCleared =
    "Zentor_FwUpdate: power request cleared: system required (Updating the dock's firmware)";
// Journal line of the simulated PC when its idle timeout runs out with no request holding it off.
const char* const kWouldSleep = "Zentor_FwUpdate: the PC would have gone to sleep";
const char* const kHeldOff =
    "Zentor_FwUpdate: sleep held off by a power request (Updating the dock's firmware)";
// Prefix of the updater's last journal line, followed by its exit code, as in "exit code=0x1001".
const char* const kExit = "Zentor_FwUpdate: exit code=";

// The exact refusal text for console, logs and error box: TooLow(18, 25) gives "Battery at 18%:
// charge the computer to at least 25% before updating the dock."
std::string TooLow(int charge, int threshold) {
    return "Battery at " + std::to_string(charge) + "%: charge the computer to at least " +
           std::to_string(threshold) + "% before updating the dock.";
}

// Every test starts with a new PC and package, so values set through SetMachine and SetConfig last
// only within one test and its table cases.
class BatteryAndSleep : public Sim {
  protected:
    void SetUp() override {
        Sim::SetUp();
        MakePc();
        MakePackage();
    }
    // The battery is always present; mains "1" means on mains power, "0" on battery power.
    void Battery(const std::string& charge, const std::string& mains = "1") {
        SetMachine("Battery", "Present", "1");
        SetMachine("Battery", "Charge", charge);
        SetMachine("Battery", "Mains", mains);
    }
    // The PC's own sleep timeout, as the user set and applied it.
    void SleepAfter(const std::string& acSeconds, const std::string& dcSeconds) {
        // Writes both the stored and the in-effect sections, so the PC acts on the timeout as if
        // the user had applied it.
        for (const char* section : {"Power", "PowerInEffect"}) {
            SetMachine(section, kSleep + ".AC", acSeconds);
            SetMachine(section, kSleep + ".DC", dcSeconds);
        }
    }
    // Every debug-log record of the package: debug.log and the per-dock logs.
    std::vector<std::string> AllLogs() const {
        // Records of all files are joined; the tests only ask whether a line is there, so their
        // order does not matter.
        std::vector<std::string> all = LogMessages(pkg / "debug.log");
        for (const auto& file : FilesEndingWith(pkg, "_UPDATE.log")) {
            const auto more = LogMessages(file);
            all.insert(all.end(), more.begin(), more.end());
        }
        return all;
    }
    std::vector<std::string> JournalSince(size_t from) const {
        const auto all = Journal();
        // The mark is clamped to the journal's size, so a mark past its end gives an empty list
        // instead of an iterator past the end.
        return std::vector<std::string>(all.begin() + static_cast<long>(std::min(from, all.size())),
                                        all.end());
    }
    // Nothing of the PC or the dock was changed by the run.
    static void ExpectNothingChanged(const std::vector<std::string>& journal, const std::string& what) {
        // Each string is searched as part of a journal line; any one of them means the run changed
        // the PC or the dock.
        for (const char* change : {"device disabled", "power setting written", "power request set",
                                   " programmed", "MSPower_DeviceEnable", "execution policy"})
            EXPECT_EQ(Find(journal, change), -1) << what << ": " << change;
    }
};

} // namespace

TEST_F(BatteryAndSleep, EveryModeThatUpdatesStopsOnALowBatteryBeforeAnythingChanges) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        bool console; // the line shows on the console
    };
    // Each mode that updates, with the input it needs and whether the refusal is printed: with /s
    // it goes only to the logs.
    const Case cases[] = {
        {{"/u", "/s"}, "", false},       {{"/u"}, "Y", true}, {{"2"}, "", false}, {{"/update2"}, "", true},
        {{"/update2", "/s"}, "", false},
    };
    Battery("18");
    for (const auto& c : cases) {
        const std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        // The journal is shared by all cases; only the lines after this mark belong to this run.
        const size_t from = Journal().size();
        const RunResult r = Run(c.args, c.input);
        EXPECT_EQ(r.exitCode, 0x1001u) << what << "\n" << r.out;
        EXPECT_EQ(r.out.find(TooLow(18, 25) + "\n") != std::string::npos, c.console) << what << "\n" << r.out;
        EXPECT_GE(Find(AllLogs(), TooLow(18, 25)), 0) << what;
        const auto journal = JournalSince(from);
        ExpectNothingChanged(journal, what);
        EXPECT_GE(Find(journal, "Zentor_FwUpdate: exit code=0x1001"), 0) << what;
        // The logs are removed so the next case's AllLogs sees only its own run.
        for (const auto& f : FilesEndingWith(pkg, ".log"))
            fs::remove(f);
    }
    // No run got as far as writing the program's registry key.
    EXPECT_EQ(ReadFile(pc / "registry.ini").find("TY-DOCK-FWUPDATE"), std::string::npos);
}

TEST_F(BatteryAndSleep, ModesThatDoNotUpdateDoNotLookAtTheBattery) {
    // 5% on battery power, far below any threshold, must neither stop these modes nor be logged.
    Battery("5", "0");
    struct Case {
        std::vector<std::string> args;
        uint32_t exitCode;
    };
    const Case cases[] = {{{"1", "/s"}, 1u}, {{"/v", "/s"}, 1u}, {{"/r", "/s"}, 0u}};
    for (const auto& c : cases) {
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0];
        EXPECT_EQ(Find(AllLogs(), "Battery"), -1) << c.args[0];
    }
}

// "/update2" without ForceUpdate_ keys runs the update sequence with nothing to program: the
// battery check and the request around the sequence, quickly.
TEST_F(BatteryAndSleep, ThresholdEdgesAndWhatTheLogSays) {
    struct Case {
        const char* what;
        std::string present, charge, mains;
        const char* config; // MinBatteryPercent; nullptr: not set
        bool unreadable;
        uint32_t exitCode;
        std::string logLine;
    };
    // 24% against the default 25 fails and 25 passes, so the threshold is inclusive; a charge of
    // 255 reads as unknown; MinBatteryPercent=0 skips the check; values outside 0 to 100 fall back
    // to 25, though -5 logs only the refusal.
    const Case cases[] = {
        {"24 %", "1", "24", "1", nullptr, false, 0x1001u, TooLow(24, 25)},
        {"25 %", "1", "25", "1", nullptr, false, 0u, "Battery at 25% (at least 25%), on mains power"},
        {"24 % on battery power", "1", "24", "0", nullptr, false, 0x1001u, TooLow(24, 25)},
        {"no battery", "0", "3", "0", nullptr, false, 0u, "No battery in this computer: the update goes on"},
        {"unreadable", "1", "3", "0", nullptr, true, 0u,
         "The battery state cannot be read: the update goes on"},
        {"a charge the battery cannot tell", "1", "255", "1", nullptr, false, 0u,
         "The battery state cannot be read: the update goes on"},
        {"threshold 0", "1", "3", "0", "0", false, 0u, "Battery not checked: MinBatteryPercent=0"},
        {"threshold 30", "1", "29", "0", "30", false, 0x1001u, TooLow(29, 30)},
        {"threshold 30 met", "1", "30", "0", "30", false, 0u,
         "Battery at 30% (at least 30%), on battery power"},
        {"bad value", "1", "24", "1", "abc", false, 0x1001u,
         "MinBatteryPercent=abc is not a whole number from 0 to 100: 25% is used"},
        {"negative value", "1", "24", "1", "-5", false, 0x1001u, TooLow(24, 25)},
        {"value over 100", "1", "100", "1", "150", false, 0u,
         "MinBatteryPercent=150 is not a whole number from 0 to 100: 25% is used"},
        {"empty value", "1", "24", "1", "", false, 0x1001u,
         "MinBatteryPercent= is not a whole number from 0 to 100: 25% is used"},
    };
    for (const auto& c : cases) {
        SetMachine("Battery", "Present", c.present);
        SetMachine("Battery", "Charge", c.charge);
        SetMachine("Battery", "Mains", c.mains);
        // Faults and config are written for every case, empty ones too, since they would otherwise
        // stay from the case before.
        SetMachine("Faults", "Battery", c.unreadable ? "fail" : "");
        // A null config still writes 25, replacing whatever the previous case set.
        SetConfig("configuration", "MinBatteryPercent", c.config ? c.config : "25");
        const size_t from = Journal().size();
        const RunResult r = Run({"/update2", "/s"});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
        EXPECT_GE(Find(AllLogs(), c.logLine), 0) << c.what;
        const auto journal = JournalSince(from);
        // "device disabled" must appear exactly when the exit code is 0, that is when the battery
        // check let the update go on.
        EXPECT_EQ(Find(journal, "device disabled") >= 0, c.exitCode == 0) << c.what;
        for (const auto& f : FilesEndingWith(pkg, ".log"))
            fs::remove(f);
    }
}

TEST_F(BatteryAndSleep, TheWindowShowsAnErrorBoxAndChangesNothing) {
    // A headless screen and no display: the program's window is driven by the script in user.txt
    // and recorded in screen.log.
    SetMachine("Screen", "Headless", "1");
    extraEnv["DISPLAY"] = "";
    extraEnv["WAYLAND_DISPLAY"] = "";
    Battery("12", "0");
    // Click Update, confirm the warning, dismiss the error box, then close the window.
    WriteFile(pc / "user.txt", "idle click \"Update\"\n"
                               "box \"== Warning ==\" answer Yes\n"
                               "box \"Error\" answer OK\n"
                               "idle click \"Exit\"\n");
    const size_t from = Journal().size();
    const RunResult r = Run({});
    // The run ends with 20 after the scripted Exit click; screen.log is printed if it does not.
    EXPECT_EQ(r.exitCode, 20u) << ReadFile(pc / "screen.log");
    EXPECT_NE(
        ReadFile(pc / "screen.log")
            .find("box caption=\"Error\" text=\"" + TooLow(12, 25) + "\" icon=Error buttons=OK answer=OK"),
        std::string::npos)
        << ReadFile(pc / "screen.log");
    EXPECT_GE(Find(AllLogs(), TooLow(12, 25)), 0);
    ExpectNothingChanged(JournalSince(from), "window");
}

TEST_F(BatteryAndSleep, SleepIsHeldOffAroundTheWholeSequenceAndGivenBackWhenAStepFails) {
    SetConfig("configuration", "ForceUpdate_Audio", "1");
    SetConfig("configuration", "ForceUpdate_DpHub", "1");
    DockSet({"DpProgram.Fail=1"});
    const size_t from = Journal().size();
    // Audio and DP hub are forced and the DP programming fails, so the run ends with 0x8004 after
    // both were tried.
    const RunResult r = Run({"/update2", "/s"});
    EXPECT_EQ(r.exitCode, 0x8004u);
    const auto journal = JournalSince(from);
    // The request must be taken before the first device is switched off and before any power
    // setting is written.
    const int set = Find(journal, kRequestSet);
    ASSERT_GE(set, 0);
    EXPECT_LT(set, Find(journal, "Zentor_FwUpdate: device disabled"));
    EXPECT_LT(set, Find(journal, "Zentor_FwUpdate: power setting written"));
    const int cleared = Find(journal, kRequestCleared);
    EXPECT_GT(cleared, Find(journal, "audio programmed"));
    int lastDpRun = -1;
    // Each search starts one past the last hit, so lastDpRun ends at the last VmmUpdater start, or
    // stays -1 when there is none.
    for (int at = 0; (at = Find(journal, "VmmUpdater.exe: started", at)) >= 0; ++at)
        lastDpRun = at;
    EXPECT_GT(cleared, lastDpRun);
    EXPECT_LT(cleared, Find(journal, kExit));
    // Exactly one set and one clear: the request covers the whole sequence, not each step.
    EXPECT_EQ(Count(journal, "power request set"), 1);
    EXPECT_EQ(Count(journal, "power request cleared"), 1);
    const auto log = AllLogs();
    EXPECT_GE(Find(log, "Sleep held off while the dock is updated"), 0);
    EXPECT_GE(Find(log, "Sleep allowed again"), 0);
}

// The PC's own sleep: after the idle time of its scheme (AC or DC as it is powered) it would sleep,
// unless the updater's request holds it off.
TEST_F(BatteryAndSleep, WithoutItsRequestThePcWouldHaveSleptDuringTheUpdate) {
    struct Case {
        const char* what;
        std::string ac, dc;
        bool onBattery;
        bool requestRefused;
        bool wouldSleep; // in the middle of the update
    };
    // The PC would sleep mid-update only when the request is refused and the timeout of its power
    // source, AC on mains or DC on battery, is not 0.
    const Case cases[] = {
        {"request held", "5", "5", false, false, false},
        {"request refused", "5", "5", false, true, true},
        {"refused, on battery, DC never", "5", "0", true, true, false},
        {"refused, on battery, DC 5 s", "0", "5", true, true, true},
        {"refused, sleep never", "0", "0", false, true, false},
    };
    SetConfig("configuration", "ForceUpdate_Audio", "1");
    for (const auto& c : cases) {
        SleepAfter(c.ac, c.dc);
        // 80% is above the threshold, so the update always runs.
        Battery("80", c.onBattery ? "0" : "1");
        // "fail" makes the PC refuse the request; the empty value clears the previous case's
        // fault.
        SetMachine("Faults", "PowerSetRequest", c.requestRefused ? "fail" : "");
        const size_t from = Journal().size();
        const RunResult r = Run({"/update2", "/s"});
        EXPECT_EQ(r.exitCode, 0u) << c.what;
        const auto journal = JournalSince(from);
        // From the first device the update switches off to the firmware it writes.
        const int start = Find(journal, "Zentor_FwUpdate: device disabled");
        const int programmed = Find(journal, "audio programmed");
        ASSERT_GE(start, 0) << c.what;
        ASSERT_GT(programmed, start) << c.what;
        // Only sleep lines from the start of the update on count.
        const int sleep = Find(journal, kWouldSleep, start);
        EXPECT_EQ(sleep >= 0 && sleep < programmed, c.wouldSleep) << c.what;
        if (!c.requestRefused) {
            const int cleared = Find(journal, kRequestCleared);
            EXPECT_GE(Find(journal, kHeldOff), 0) << c.what;
            // The request is cleared only after the firmware is written; below, the first sleep
            // line after the request was set must equal the first after it was cleared, so none
            // lies between, and both are -1 when the PC never sleeps.
            EXPECT_GT(cleared, programmed) << c.what;
            // Held off until the request was given back: the PC sleeps at the earliest after that.
            EXPECT_EQ(Find(journal, kWouldSleep, Find(journal, kRequestSet)),
                      Find(journal, kWouldSleep, cleared))
                << c.what;
        } else {
            EXPECT_EQ(Find(journal, kHeldOff), -1) << c.what;
            EXPECT_GE(Find(AllLogs(), "The computer could not be kept from sleeping during the update"), 0)
                << c.what;
        }
        // With both timeouts at 0 the PC never sleeps, whether the request was held or not.
        if (c.ac == "0" && c.dc == "0") {
            EXPECT_EQ(Find(journal, kWouldSleep), -1) << c.what;
        }
        for (const auto& f : FilesEndingWith(pkg, ".log"))
            fs::remove(f);
    }
}

TEST_F(BatteryAndSleep, TheWindowGivesTheRequestBackWhenItsUpdateEnds) {
    MakePackage({"UsbHub1=0102", "UsbHub2=0102", "Mcu=1.20", "Pd1=1.2.03", "DpHub=1.02.003", "Tbt=43.00"});
    SetMachine("Screen", "Headless", "1");
    extraEnv["DISPLAY"] = "";
    extraEnv["WAYLAND_DISPLAY"] = "";
    // The second warning, answered No, declines the restart.
    WriteFile(pc / "user.txt", "idle click \"Update\"\n"
                               "box \"== Warning ==\" answer Yes\n"
                               "box \"== Warning ==\" answer No\n" // no restart
                               "idle click \"Exit\"\n");
    const size_t from = Journal().size();
    const RunResult r = Run({});
    EXPECT_EQ(r.exitCode, 20u) << ReadFile(pc / "screen.log");
    const auto journal = JournalSince(from);
    const int set = Find(journal, kRequestSet);
    const int cleared = Find(journal, kRequestCleared);
    ASSERT_GE(set, 0);
    EXPECT_LT(set, Find(journal, "audio programmed"));
    EXPECT_GT(cleared, Find(journal, "audio programmed"));
    // Given back when the update ended, while the window stays open for the user.
    EXPECT_LT(cleared, Find(journal, "screen: click \"Exit\""));
    EXPECT_EQ(Count(journal, "power request cleared"), 1);
}

TEST_F(BatteryAndSleep, USBSelectiveSuspendIsOffInEffectForTheUpdateAndBackAfter) {
    SetConfig("configuration", "ForceUpdate_Audio", "1");
    const size_t from = Journal().size();
    const RunResult r = Run({"/update2", "/s"});
    EXPECT_EQ(r.exitCode, 0u);
    const auto journal = JournalSince(from);
    // Off for AC and DC before the audio firmware is written, and on again after it.
    const int off = Find(journal, kSuspendInEffect + " AC=0");
    const int programmed = Find(journal, "audio programmed");
    ASSERT_GE(off, 0);
    EXPECT_GE(Find(journal, kSuspendInEffect + " DC=0"), 0);
    EXPECT_LT(off, programmed);
    EXPECT_GT(Find(journal, kSuspendInEffect + " AC=1"), programmed);
    EXPECT_GT(Find(journal, kSuspendInEffect + " DC=1"), programmed);
    const std::string machine = ReadFile(pc / "machine.ini");
    // Only the text from the in-effect section on is searched, so the stored section's values
    // cannot satisfy the check.
    const std::string inEffect = machine.substr(machine.find("[PowerInEffect]"));
    EXPECT_NE(inEffect.find("{48e6b7a6-50f5-4782-a5d4-53bb8f07e226}.AC=1"), std::string::npos);
}

TEST_F(BatteryAndSleep, ARefusedApplyCountsAsAFailedWriteAndTheNextRunPutsTheSettingsBack) {
    SetConfig("configuration", "ForceUpdate_Audio", "1");
    // The scheme is written but never applied, so neither the changed settings nor the restored
    // ones take effect.
    SetMachine("Faults", "PowerSetActiveScheme", "fail");
    RunResult r = Run({"/update2", "/s"});
    EXPECT_EQ(r.exitCode, 0u);
    // The values were written but never took effect, and the restore could not apply its own: the
    // backup key stays for the next run.
    EXPECT_NE(ReadFile(pc / "registry.ini").find("PWRUSB"), std::string::npos);

    SetMachine("Faults", "PowerSetActiveScheme", "");
    const size_t from = Journal().size();
    // Mode "1" does not update, yet it first puts back what the unfinished run left: the scheme is
    // applied, the backup key removed, and both sections hold 1 again.
    r = Run({"1", "/s"});
    const auto journal = JournalSince(from);
    EXPECT_GE(Find(journal, "power scheme applied"), 0);
    EXPECT_EQ(ReadFile(pc / "registry.ini").find("PWRUSB"), std::string::npos);
    const std::string machine = ReadFile(pc / "machine.ini");
    for (const char* section : {"[Power]", "[PowerInEffect]"}) {
        const std::string text = machine.substr(machine.find(section));
        EXPECT_NE(text.find("{48e6b7a6-50f5-4782-a5d4-53bb8f07e226}.AC=1"), std::string::npos) << section;
        EXPECT_NE(text.find("{48e6b7a6-50f5-4782-a5d4-53bb8f07e226}.DC=1"), std::string::npos) << section;
    }
}

TEST_F(BatteryAndSleep, ALeftoverKeyOfASchemeNoLongerActiveDoesNotSwitchTheUsersScheme) {
    // An unfinished run of the balanced scheme; the user has chosen high performance since.
    const std::string highPerformance = "{8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c}";
    SetMachine("Power", "ActiveScheme", highPerformance);
    // The backup key of an unfinished run: the scheme it belongs to and the values to put back.
    WriteFile(pc / "registry.ini", "[HKCU\\SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE\\PWRUSB]\r\n"
                                   "activePowerScheme=sz:{381b4222-f694-41f0-9685-ff5bb260df2e}\r\n"
                                   "ACPowerIndex=dword:0x00000001\r\nDCPowerIndex=dword:0x00000001\r\n"
                                   "defaultExecutionPolicyByPass=dword:0x00000001\r\n"
                                   "defaultRtd3Tbt3=dword:0xffffffff\r\n");
    const size_t from = Journal().size();
    const RunResult r = Run({"1", "/s"});
    EXPECT_EQ(r.exitCode, 1u);
    const auto journal = JournalSince(from);
    // The values go back into the scheme named in the key, but that scheme is not applied, so the
    // user's active scheme stays and the key is removed.
    EXPECT_GE(Find(journal, "power setting written: scheme {381b4222-f694-41f0-9685-ff5bb260df2e}"), 0);
    EXPECT_EQ(Find(journal, "power scheme applied"), -1);
    EXPECT_NE(ReadFile(pc / "machine.ini").find("ActiveScheme=" + highPerformance), std::string::npos);
    EXPECT_EQ(ReadFile(pc / "registry.ini").find("PWRUSB"), std::string::npos);
}
