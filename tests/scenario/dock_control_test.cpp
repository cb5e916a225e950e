// The dock reset and restart commands, the MCU command channel, and switching the dock's devices.
#include "dock_scenario.h"

#include <unistd.h>

#include <chrono>
#include <thread>

using namespace scenario;

namespace {

// The prompt ends at "[Y/N]?" with no line end; whatever follows is written after the answer.
const char* const kResetQuestion =
    "\n== == == == == == == == == == == == == Warning == == == == == == == == == == == == ==\n"
    "The dock will be reset now and functions will not work temporarily.\n"
    "Do you want to proceed [Y/N]?";
const char* const kRebootQuestion = "The computer will be rebooted now.\nDo you want to proceed [Y/N]?";

class DockControl : public DockScenario {
  protected:
    // Reads machine.ini anew on each call; the dock counts as on the bus while its hardware ID is
    // listed there.
    bool DockOnBus() const {
        return ReadFile(pc / "machine.ini").find("VID_2F7A&PID_307F") != std::string::npos;
    }

    // Polls every millisecond for up to 5000 tries, about five seconds or more, and reports
    // whether the dock reached the wanted state.
    bool WaitForDock(bool onBus) const {
        for (int i = 0; i < 5000; ++i) {
            if (DockOnBus() == onBus)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Polls the background run's output file every 5 ms, up to 1000 times, for text written so
    // far.
    bool WaitForOutput(const Background& run, const std::string& text) const {
        for (int i = 0; i < 1000; ++i) {
            if (ReadFile(run.out).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Clears the logs of earlier runs so each table case reads only its own.
    void RemoveLogs() {
        for (const char* suffix : {"_UPDATE.log", "_RESET.log", "debug.log"})
            for (const fs::path& file : FilesEndingWith(pkg, suffix))
                fs::remove(file);
    }

    // Journal lines written since a point, for tables of runs on one PC.
    std::vector<std::string> JournalSince(size_t before) const {
        const auto all = Journal();
        // A mark past the journal's end gives an empty list rather than an iterator past the end.
        return std::vector<std::string>(all.begin() + static_cast<long>(std::min(before, all.size())),
                                        all.end());
    }
};

TEST_F(DockControl, SilentResetSendsTheResetCommandAndWaitsForTheDock) {
    timeScale = "100"; // the dock's absence (5 PC seconds) stays well inside the 30-second wait
    DockSet({"Reset.Time=5"});
    const RunResult r = Run({"/r", "/s"});
    EXPECT_EQ(r.exitCode, 0u) << r.err; // no version check ran in this process
    EXPECT_EQ(r.out, "\n");             // only the blank line for the PC's own adapter, met before the dock's

    const auto journal = Journal();
    const int reset = Find(journal, kReset);
    ASSERT_GE(reset, 0);
    // The dock must come back after the reset, and only then is its adapter switched on again.
    const int back = Find(journal, "dock back on the bus after its restart", reset);
    ASSERT_GT(back, reset);
    EXPECT_GT(Find(journal, std::string("device enabled: ") + kDockLan, back), back);
    // The reset command's tool runs exactly once.
    EXPECT_EQ(Count(journal, "RSVWRITE_ONLY2_Silent.exe: started"), 1);

    const auto log = ResetLog();
    // The command's block in the reset log: one answer "ExeVIA 43=0", then its end, the 30-second
    // wait and the tool's end, in that order.
    const int cmd = Find(log, "-----------Cmd=6, reset dock-------\n");
    ASSERT_GE(cmd, 0);
    const int sent = Find(log, "|     ExeVIA 43=0", cmd);
    ASSERT_GT(sent, cmd);
    EXPECT_EQ(log[sent + 1], "------------end of ExeVIA----------");
    EXPECT_EQ(log[sent + 2], "Wait 30 seconds");
    EXPECT_EQ(log[sent + 3], "-------end of tool, ret code=0000\n");
    EXPECT_EQ(Find(log, "RESET dock timout"), -1);
    // Nothing of the command reaches the update log or the console.
    EXPECT_TRUE(UpdateLog().empty());
}

TEST_F(DockControl, ConfirmedResetNamesTheDockWhileItLeavesAndComesBack) {
    timeScale = "100";
    U2FilterReady();
    // Runs the program in the background so the test can watch the dock while the program waits
    // for its answer.
    Background run = Start({"/r"});
    ASSERT_TRUE(WaitForOutput(run, "[Y/N]?"));
    EXPECT_TRUE(DockOnBus());
    // The answer goes through the run's input pipe; write returns the 2 bytes it wrote.
    ASSERT_EQ(write(run.input, "y\n", 2), 2);
    // The dock must leave the bus and then come back while the program runs.
    EXPECT_TRUE(WaitForDock(false)) << "the dock never left the bus";
    EXPECT_TRUE(WaitForDock(true)) << "the dock never came back";
    const RunResult r = Finish(run);
    EXPECT_EQ(r.exitCode, 0u);

    const std::string head = std::string(kResetQuestion) + "Dock Name = Orvana Thunderbolt 3 Dock\n"
                                                           "MAC Address = 8C-AE-4C-D1-52-07\n"
                                                           "reset dock...\n";
    ASSERT_EQ(r.out.substr(0, head.size()), head);
    const size_t done = r.out.find("Reset completed!\n\n");
    ASSERT_NE(done, std::string::npos);
    // Between them only the progress dots of the tool run and the wait; then the end sequence's line ends.
    EXPECT_EQ(r.out.substr(head.size(), done - head.size()).find_first_not_of('.'), std::string::npos);
    EXPECT_EQ(r.out.substr(done), "Reset completed!\n\n\n\r\n\r");
    EXPECT_EQ(JournalWith(kReset).size(), 1u);
}

TEST_F(DockControl, DeclinedResetLeavesTheDockAlone) {
    // Answering n ends at once: the prompt, then only the end sequence's line ends.
    const RunResult r = Run({"/r"}, "n\n");
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(r.out, std::string(kResetQuestion) + "\n\r\n\r");
    // No hub tool ran, and the reset log goes straight from the tool's end to switching the
    // adapter on.
    EXPECT_TRUE(JournalWith("HUBIspTool").empty());
    const auto log = ResetLog();
    const int cmd = Find(log, "-----------Cmd=6, reset dock-------\n");
    ASSERT_GE(cmd, 0);
    EXPECT_EQ(log[cmd + 1], "-------end of tool, ret code=0000\n");
    EXPECT_EQ(log[cmd + 2], "Enabling LAN...");
}

TEST_F(DockControl, ForceRebootAsksUnlessSilentAndRestartsWhenAllowed) {
    // /s and /S both count as silent; "x" is no answer, so the prompt waits for the next line,
    // which is "y".
    struct Case {
        std::vector<std::string> args;
        std::string input;
        bool asks;
        bool restarts;
    } cases[] = {
        {{"/forcereboot", "/s"}, "", false, true},
        {{"/FORCEREBOOT", "/S"}, "n\n", false, true}, // silent: the answer waiting on the input is never read
        {{"/forcereboot"}, "n\n", true, false},
        {{"/forcereboot"}, "x\ny\n", true, true},
        {{"/forcereboot", "/silent"}, "n\n", true, false}, // "/silent" is not an option
        {{"/forcereboot", "/silent"}, "Y\n", true, true},
    };
    for (const Case& c : cases) {
        // Labels every failure with the case's last argument and its input.
        SCOPED_TRACE(c.args.back() + " answered " + c.input);
        RemoveLogs();
        // Each case reads only the journal lines its own run added.
        const size_t before = Journal().size();
        const RunResult r = Run(c.args, c.input);
        EXPECT_EQ(r.exitCode, 0u);
        const auto journal = JournalSince(before);
        const int restart = Find(journal, "restart requested");
        EXPECT_EQ(restart >= 0, c.restarts);
        // The end sequence runs after the request, restart or not.
        const int lan = Find(journal, std::string("device enabled: ") + kDockLan);
        // restart is -1 when no restart was requested, so this also requires the adapter to be
        // switched on in every case.
        EXPECT_GT(lan, restart);
        if (c.asks) {
            EXPECT_NE(r.out.find(kRebootQuestion), std::string::npos);
            // A restart adds "(rebooting...)\n" after the prompt; both tails end with the end
            // sequence's line ends.
            const std::string tail = c.restarts ? "[Y/N]?(rebooting...)\n\n\r\n\r" : "[Y/N]?\n\r\n\r";
            ASSERT_GE(r.out.size(), tail.size());
            EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
        } else {
            // A silent run prints only the one blank line.
            EXPECT_EQ(r.out, "\n");
        }
        const auto log = UpdateLog();
        const int cmd = Find(log, "-----------Cmd=7, reboot computer-------\n");
        ASSERT_GE(cmd, 0);
        // The reboot command's block ends with code 0000 and is followed by switching the adapter
        // on.
        EXPECT_EQ(log[cmd + 1], "-------end of tool, ret code=0000\n");
        EXPECT_EQ(log[cmd + 2], "Enabling LAN...");
    }
}

// Without the shutdown right, or when opening the token or ExitWindowsEx fails, no restart is
// requested, yet the run ends with 0 and the adapter is switched on.
TEST_F(DockControl, ForceRebootWithoutTheRightToRestartStillEndsWithZero) {
    struct Case {
        const char* section;
        const char* key;
        std::vector<std::string> args;
        std::string input;
        std::string out;
    } cases[] = {
        {"Account", "ShutdownPrivilege", {"/forcereboot", "/s"}, "", "\n"},
        {"Account", "ShutdownPrivilege", {"/forcereboot"}, "y\n", "(rebooting...)\n"},
        {"Faults", "OpenProcessToken", {"/forcereboot", "/s"}, "", "\n"},
        {"Faults", "ExitWindowsEx", {"/forcereboot", "/s"}, "", "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.input);
        // Both sections are cleared so only this case's one key is set.
        RemoveMachineSection("Account");
        RemoveMachineSection("Faults");
        // The Account key is set to 0, taking the right away; a Faults key is set to "fail".
        SetMachine(c.section, c.key, std::string(c.section) == "Account" ? "0" : "fail");
        RemoveLogs();
        const size_t before = Journal().size();
        const RunResult r = Run(c.args, c.input);
        EXPECT_EQ(r.exitCode, 0u);
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        const auto journal = JournalSince(before);
        EXPECT_EQ(Find(journal, "restart requested"), -1);
        EXPECT_GE(Find(journal, std::string("device enabled: ") + kDockLan), 0);
        EXPECT_GE(Find(UpdateLog(), "-------end of tool, ret code=0000\n"), 0);
    }
}

TEST_F(DockControl, ForceRebootWithoutTheDockNeitherAsksNorRestarts) {
    // With the dock unplugged the program stops at the connection check, before any prompt or
    // output.
    SimCmd({"unplug"});
    const RunResult r = Run({"/forcereboot"}, "y\n");
    EXPECT_EQ(r.exitCode, 0x1001u);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(JournalWith("restart requested").empty());
    const auto log = DebugLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Dock connection check fail");
}

TEST_F(DockControl, AnMcuCommandTheToolKeepsRefusingIsTriedFiveTimes) {
    U2FilterReady();
    // The command tool answers 5 on every try.
    DockSet({"McuWrite.ExitCode=5"});
    const RunResult r = Run({"/r", "/s"});
    // A failed reset after few hub-tool runs still waits for the dock and reports 0.
    EXPECT_EQ(r.exitCode, 0u);
    const auto log = ResetLog();
    EXPECT_EQ(Count(log, "|     ExeVIA 43="), 5);
    EXPECT_EQ(Count(log, "|     ExeVIA 43=5"), 5);
    const int end = Find(log, "------------end of ExeVIA----------");
    ASSERT_GE(end, 0);
    // The fifth refused answer closes the block, and the wait follows it.
    EXPECT_EQ(log[end - 1], "|     ExeVIA 43=5");
    EXPECT_EQ(log[end + 1], "Wait 30 seconds");
    // The first check confirmed the filter driver; the later attempts only look at the flag.
    EXPECT_EQ(Count(log, "check U2 filter driver"), 5);
    EXPECT_EQ(Count(log, "----CheckU2FilterDriverReady()---- - "), 1);
    EXPECT_EQ(JournalWith(kSpeedCheck).size(), 1u);
    // The command tool runs once per attempt, five times, and the dock is never reset.
    EXPECT_EQ(JournalWith("RSVWRITE_ONLY2_Silent.exe: started with 43 1").size(), 5u);
    EXPECT_TRUE(JournalWith(kReset).empty());
}

TEST_F(DockControl, ResetReportsTheDockLostOnlyPastEightyHubToolRuns) {
    timeScale = "2500"; // tool limits stay far above process start-up, also under load
    struct Case {
        std::vector<std::string> faults;
        int hubRuns;
        uint32_t exit;
    } cases[] = {
        // The filter driver never installs: every attempt is one check and five install passes of three
        // runs each, 80 runs in all, and the reset command itself never runs.
        {{"Afd.ExitCode=1"}, 80, 0},
        // One install pass that answers 2 makes the first attempt four runs longer: 84.
        {{"Afd.ExitCode=1", "SpeedCheck2Codes=1,2"}, 84, 0x1001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults.back());
        // A new PC per case, so no fault or state is left from the case before.
        MakePc();
        DockSet(c.faults);
        RemoveLogs();
        const RunResult r = Run({"/r", "/s"});
        EXPECT_EQ(r.exitCode, c.exit);
        const auto log = ResetLog();
        // HubRuns counts the hub-tool runs in the reset log: at 80 the tool still reports the wait
        // and 0, at 84 the lost dock and 0x1001.
        EXPECT_EQ(HubRuns(log), c.hubRuns);
        // No attempt got as far as the reset command.
        EXPECT_EQ(Count(log, "|     ExeVIA 43="), 0);
        EXPECT_TRUE(JournalWith("RSVWRITE").empty());
        const int end = Find(log, "------------end of ExeVIA----------");
        ASSERT_GE(end, 0);
        EXPECT_EQ(log[end + 1], c.exit == 0 ? "Wait 30 seconds" : "RESET dock timout, maybe dock lost!");
        EXPECT_EQ(Count(log, "Wait 30 seconds"), c.exit == 0 ? 1 : 0);
    }
}

TEST_F(DockControl, AConfirmedResetOfALostDockStillSaysItCompleted) {
    timeScale = "2500"; // tool limits stay far above process start-up, also under load
    DockSet({"Afd.ExitCode=1", "SpeedCheck2Codes=1,2"});
    // The lost dock gives 0x1001 and the log's timeout line, yet the console still prints the
    // completion line after "reset dock...".
    const RunResult r = Run({"/r"}, "y\n");
    EXPECT_EQ(r.exitCode, 0x1001u);
    const size_t reset = r.out.find("reset dock...\n");
    ASSERT_NE(reset, std::string::npos);
    EXPECT_NE(r.out.find("Reset completed!\n\n", reset), std::string::npos);
    EXPECT_GE(Find(ResetLog(), "RESET dock timout, maybe dock lost!"), 0);
}

TEST_F(DockControl, LpCtlIsSwitchedOnOnceAndEveryRequestWaits) {
    DockSet({"DpZeroReadings=1"}); // the DP hub reader power-cycles and asks for LP_CTL again
    ASSERT_EQ(Run({"/v"}).exitCode, 1u);
    // The MCU command goes out once, while the log shows two requests: the first sends command 41,
    // the second, after the power cycle, goes straight to the two-second wait.
    EXPECT_EQ(JournalWith("MCU command 41 1: LP_CTL on").size(), 1u);
    const auto log = DebugLog();
    EXPECT_EQ(Count(log, "Turn on LP_CTL for DP hub firmware access..."), 2);
    EXPECT_EQ(Count(log, "Wait 2 seconds"), 2);
    const int first = Find(log, "Turn on LP_CTL for DP hub firmware access...");
    ASSERT_GE(first, 0);
    EXPECT_EQ(log[first + 1], "---- - ExeVIA 41---- - ");
    const int second = Find(log, "Turn on LP_CTL for DP hub firmware access...", first + 1);
    ASSERT_GT(second, 0);
    EXPECT_GT(second, Find(log, "Power Cycling DP_HUB by (cmd=48, P6.3)"));
    EXPECT_EQ(log[second + 1], "Wait 2 seconds");
    EXPECT_EQ(Count(log, "---- - ExeVIA 41"), 1);
    EXPECT_GE(Find(log, "DP hub firmware version =1.02.003"), 0);
}

TEST_F(DockControl, LpCtlSwitchedOffInTheConfigurationSendsNothingAndDoesNotWait) {
    SetConfig("configuration", "Enable_LP_CTL", "0");
    DockSet({"LpCtl=1"}); // the line is on already, so the DP hub can still be read
    ASSERT_EQ(Run({"/v"}).exitCode, 1u);
    // No command 41, no request and no wait, yet the DP hub version is still read.
    EXPECT_TRUE(JournalWith("MCU command 41").empty());
    const auto log = DebugLog();
    EXPECT_EQ(Count(log, "Turn on LP_CTL"), 0);
    EXPECT_EQ(Count(log, "Wait 2 seconds"), 0);
    EXPECT_EQ(Count(log, "ExeVIA 41"), 0);
    EXPECT_GE(Find(log, "DP hub firmware version =1.02.003"), 0);
}

TEST_F(DockControl, LanSwitchingWithoutTheAdapterDeviceAndWithTwo) {
    // "none" removes the adapter's device record; "two" adds a second adapter with its own
    // instance ID.
    struct Case {
        const char* name;
        std::vector<std::string> ids;
    } cases[] = {
        {"none", {}},
        {"two", {kDockLan, "USB\\VID_2F7A&PID_3082\\0050B6A1C2D3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakePc();
        RemoveLogs();
        if (c.ids.empty()) {
            RemoveMachineSection("Device.103");
        } else {
            SetMachine("Device.106", "Enumerator", "USB");
            SetMachine("Device.106", "HardwareID", "USB\\VID_2F7A&PID_3082&REV_3000");
            SetMachine("Device.106", "InstanceID", c.ids[1]);
            SetMachine("Device.106", "Enabled", "1");
        }
        // An update with nothing to update switches the adapter off three times and on twice.
        const RunResult r = Run({"/update2", "/s"});
        EXPECT_EQ(r.exitCode, 0u);
        const auto log = UpdateLog();
        // Three switches off and two on, whatever the number of adapters.
        EXPECT_EQ(Count(log, "disabling LAN..."), 3);
        EXPECT_EQ(Count(log, "Enabling LAN..."), 2);
        // Each switch is followed by the Configuration Manager's answer for every device, then the wait.
        for (size_t i = 0; i < log.size(); ++i) {
            if (log[i] == "disabling LAN..." || log[i] == "Enabling LAN...") {
                const std::string verb = log[i] == "disabling LAN..." ? "Disable" : "Enable";
                // A line beyond the log's end compares as "", so the check fails instead of
                // reading past the end.
                for (size_t d = 0; d < c.ids.size(); ++d)
                    EXPECT_EQ(i + 1 + d < log.size() ? log[i + 1 + d] : "",
                              verb + " device " + c.ids[d] + ": CONFIGRET=0")
                        << i;
                // With no adapter, the wait directly follows the switch line.
                const size_t wait = i + 1 + c.ids.size();
                EXPECT_EQ(wait < log.size() ? log[wait] : "", "Wait 3 seconds") << i;
            }
        }
        // The journal counts scale with the adapters: none gives 0 and 0, two give 6 and 4.
        EXPECT_EQ(JournalWith("device disabled: ").size(), 3 * c.ids.size());
        EXPECT_EQ(JournalWith("device enabled: ").size(), 2 * c.ids.size());
        for (const std::string& id : c.ids) {
            EXPECT_EQ(JournalWith("device disabled: " + id).size(), 3u) << id;
            EXPECT_EQ(JournalWith("device enabled: " + id).size(), 2u) << id;
        }
        // No device is left switched off after the run.
        EXPECT_EQ(ReadFile(pc / "machine.ini").find("Enabled=0"), std::string::npos);
    }
}

// A switch that the Configuration Manager refuses leaves its answer in the log, and the device record
// stays for the next run to try again.
TEST_F(DockControl, RefusedDeviceSwitchesLeaveTheirConfigurationManagerAnswer) {
    struct Case {
        const char* fault;
        const char* line;
    } cases[] = {
        {"DisableDevNode", "Disable device USB\\VID_2F7A&PID_3082\\8CAE4CD15207: CONFIGRET=19"},
        {"EnableDevNode", "Enable device USB\\VID_2F7A&PID_3082\\8CAE4CD15207: CONFIGRET=19"},
        {"LocateDevNode", "Locate device USB\\VID_2F7A&PID_3082\\8CAE4CD15207: CONFIGRET=13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        MakePc();
        RemoveLogs();
        // The fault makes that Configuration Manager call refuse; the run still ends with 0 and
        // logs the code it got.
        SetMachine("Faults", c.fault, "fail");
        EXPECT_EQ(Run({"/update2", "/s"}).exitCode, 0u);
        EXPECT_GE(Find(UpdateLog(), c.line), 0);
    }
}

TEST_F(DockControl, WithoutTheUsbDeviceSetNoCommandFindsTheDock) {
    // Without the USB device set no dock is found, so every command ends with 0x1001 before
    // printing anything.
    SetMachine("Faults", "OpenDeviceSet_USB", "fail");
    for (const char* word : {"1", "2", "/v", "/u", "/r", "/forcereboot", "/update2"}) {
        SCOPED_TRACE(word);
        RemoveLogs();
        const size_t before = Journal().size();
        // "y\n" waits on the input for any mode that asks, though none gets that far.
        const RunResult r = Run({word, "/s"}, "y\n");
        EXPECT_EQ(r.exitCode, 0x1001u);
        EXPECT_EQ(r.out, "");
        const auto log = DebugLog();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), "Dock connection check fail");
        const auto journal = JournalSince(before);
        ASSERT_EQ(journal.size(), 1u); // only the updater's own exit
        EXPECT_NE(journal[0].find("Zentor_FwUpdate: exit code="), std::string::npos);
    }
}

TEST_F(DockControl, WithoutThePciDeviceSetThereIsNoTitanRidgeHost) {
    // Without the PCI device set there is no Titan Ridge host: its NVM and PD versions are left
    // out, while the USB side is read and switched as usual.
    SetMachine("Faults", "OpenDeviceSet_PCI", "fail");
    const RunResult r = Run({"/v"});
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(r.out.find("Tbt NVM FW version"), std::string::npos);
    EXPECT_EQ(r.out.find("Pd      FW version"), std::string::npos);
    EXPECT_NE(r.out.find("UsbHub1 FW version =       0102"), std::string::npos);
    EXPECT_NE(r.out.find("Audio   FW version"), std::string::npos);
    EXPECT_EQ(Find(DebugLog(), "Titan Ridge found"), -1);
    EXPECT_TRUE(JournalWith("FwUpdateCmd.exe").empty());
    // The USB side is untouched: the adapter is still switched on at the end.
    EXPECT_EQ(JournalWith(std::string("device enabled: ") + kDockLan).size(), 1u);
}

} // namespace
