// The hub filter drivers that the MCU commands and the hub update need.
#include "dock_scenario.h"

using namespace scenario;

namespace {

class FilterDriver : public DockScenario {
  protected:
    // For every journal line, the first of the texts that it contains, in journal order.
    std::vector<std::string> JournalEvents(const std::vector<std::string>& texts) const {
        // Each journal line adds at most one event, the first text in list order that it contains.
        // The order of the texts therefore decides which event a line counts as when it contains
        // more than one.
        std::vector<std::string> events;
        for (const std::string& line : Journal())
            for (const std::string& text : texts)
                if (line.find(text) != std::string::npos) {
                    events.push_back(text);
                    break;
                }
        return events;
    }
};

// On a fresh PC, the first speed check answers 1. This leads to one AFD install and a USB2 driver
// reload; the next two checks answer 2, and only then does the reset go out.
TEST_F(FilterDriver, AFreshPcInstallsTheUsb2DriverBeforeTheFirstCommand) {
    ASSERT_EQ(Run({"/r", "/s"}).exitCode, 0u);
    const std::vector<std::string> expected = {
        "code 1", kAfd, "USB2 hub driver reloaded", "code 2", "code 2", kReset,
    };
    EXPECT_EQ(JournalEvents({"code 1", "code 2", kAfd, "USB2 hub driver reloaded", kReset}), expected);
    const auto log = ResetLog();
    // Six hub-tool runs show up in this process's reset log.
    EXPECT_EQ(HubRuns(log), 6);
    const int installed = Find(log, "|   HubSpeed=2, hub2 filter driver works good, continue");
    ASSERT_GE(installed, 0);
    // The install message must come after the readiness check that triggered it.
    EXPECT_GT(Find(log, "Install USB2 filter driver..."), Find(log, "----CheckU2FilterDriverReady()---- - "));
    // Two different "HubSpeed=2" messages are expected, the boxed one first and then the "means"
    // one after it.
    EXPECT_GT(Find(log, "     HubSpeed=2, means hub2 filter driver works good, continue", installed),
              installed);
}

TEST_F(FilterDriver, ASpeedCheckAnsweringTwoAtOnceServesTheWholeProcess) {
    U2FilterReady();
    ASSERT_EQ(Run({"/v"}).exitCode, 1u);
    // Both commands need the driver, but the journal shows only one speed check in the whole
    // process.
    EXPECT_EQ(JournalWith(kSpeedCheck).size(), 1u);
    EXPECT_TRUE(JournalWith(kAfd).empty());
    const auto log = DebugLog();
    EXPECT_EQ(Count(log, "----CheckU2FilterDriverReady()---- - "), 1);
    EXPECT_EQ(Count(log, "     HubSpeed=2, means hub2 filter driver works good, continue"), 1);
    EXPECT_EQ(Count(log, "Install USB2 filter driver..."), 0);
    // Commands 40 and 41: the second finds the flag set and runs its tool straight away.
    const int first = Find(log, "check U2 filter driver");
    const int second = Find(log, "check U2 filter driver", first + 1);
    ASSERT_GT(second, first);
    EXPECT_EQ(log[first + 1], "----CheckU2FilterDriverReady()---- - ");
    EXPECT_EQ(log[second + 1], "\n");
    EXPECT_EQ(log[second + 2], "|---- HUBIspTool_NEW_RSVWRITE_ONLY2_Silent.exe 41 1 -------------|");
    EXPECT_EQ(Count(log, "check U2 filter driver"), 2);
}

TEST_F(FilterDriver, NoDebugLogAfterInstallingEndsEveryAttemptWithoutRunningTheCommand) {
    // A DEBUG.LOG left by an earlier run must not pass for the new one.
    WriteFile(pkg / "USB_HUB2" / "DEBUG.LOG",
              "HUBIspTool.exe (emulated), folder USB_HUB2\r\nReturn code=0\r\n");
    // Afd.File=none lets the AFD tool start but leaves no DEBUG.LOG behind, so every install
    // attempt waits in vain. The stale file written above must not count as one.
    DockSet({"Afd.File=none"});
    EXPECT_EQ(Run({"/r", "/s"}).exitCode, 0u);
    const auto log = ResetLog();
    // Five attempts, each one speed check, one install pass and 25 looks for the file.
    EXPECT_EQ(Count(log, "----CheckU2FilterDriverReady()---- - "), 5);
    EXPECT_EQ(Count(log, "can't found DEBUG.LOG, install filter driver fail"), 5);
    // Five attempts with 25 looks each give the expected 125 retry lines.
    EXPECT_EQ(Count(log, "DEBUG.LOG not exist, retry="), 125);
    int from = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int look = Find(log, "check DEBUG.LOG file existence", from);
        ASSERT_GE(look, 0);
        // The 25 retry lines must directly follow the "check DEBUG.LOG file existence" line,
        // numbered 0 to 24, because the indexes below count on that.
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(log[look + 1 + i], "DEBUG.LOG not exist, retry=" + std::to_string(i));
        EXPECT_EQ(log[look + 26], "can't found DEBUG.LOG, install filter driver fail");
        // No further pass: the next line starts the next attempt (or ends the command).
        EXPECT_EQ(log[look + 27],
                  attempt < 4 ? "check U2 filter driver" : "------------end of ExeVIA----------");
        // Starting the next search one line past this marker finds the next attempt's marker.
        from = look + 1;
    }
    // The command itself never runs, yet the run still exits with 0.
    EXPECT_EQ(Count(log, "|     ExeVIA 43="), 0);
    // Ten hub-tool runs, matching the five speed checks and the five AFD starts in the journal.
    EXPECT_EQ(HubRuns(log), 10);
    EXPECT_EQ(JournalWith(kSpeedCheck).size(), 5u);
    EXPECT_EQ(JournalWith(kAfd).size(), 5u);
    EXPECT_TRUE(JournalWith(kReload).empty());
    EXPECT_TRUE(JournalWith("RSVWRITE").empty());
}

TEST_F(FilterDriver, AFailingSpeedCheckReEnumeratesTheDeviceTreeInEveryPass) {
    // Six listed codes of 1. Once they are used up, the next check answers 2, as the expected
    // journal below shows.
    DockSet({"SpeedCheck2Codes=1,1,1,1,1,1"});
    EXPECT_EQ(Run({"/r", "/s"}).exitCode, 0u);
    const auto log = ResetLog();
    EXPECT_EQ(Count(log, "CheckSpeed Fail, try do Hardware rescan"), 5);
    EXPECT_EQ(Count(log, "-----------Do ScanForHardwareChange---------"), 5);
    EXPECT_EQ(Count(log, "CM_Reenumerate_DevNode sucess"), 5);
    // Each failed pass re-enumerates the device tree and waits 20 seconds before checking again.
    EXPECT_EQ(Count(log, "Wait 20 seconds"), 5);
    EXPECT_EQ(Count(log, "|   checkHubSpeed ...("), 5);
    // The pass counter in the log runs from 0, so "(4)" is the fifth pass.
    EXPECT_GE(Find(log, "|   checkHubSpeed ...(4)"), 0);
    // The first attempt gave up after its five passes; the second found the driver working.
    EXPECT_EQ(Count(log, "----CheckU2FilterDriverReady()---- - "), 2);
    EXPECT_EQ(Count(log, "|     ExeVIA 43="), 1);
    EXPECT_EQ(Count(log, "|     ExeVIA 43=0"), 1);
    // The expected journal is the first check, five passes each of AFD, check and re-enumeration,
    // then the check that answers 2 and the reset.
    std::vector<std::string> expected;
    expected.push_back("code 1");
    for (int pass = 0; pass < 5; ++pass)
        for (const char* event : {kAfd, "code 1", "device tree re-enumerated"})
            expected.push_back(event);
    expected.push_back("code 2");
    expected.push_back(kReset);
    EXPECT_EQ(JournalEvents({"code 1", "code 2", kAfd, "device tree re-enumerated", kReset}), expected);
}

TEST_F(FilterDriver, AFailingReEnumerationIsLoggedWithItsCode) {
    struct Case {
        const char* fault;
        const char* line;
    } cases[] = {
        {"LocateRoot", "CM_Locate_DevNode failed: 19"},
        {"Reenumerate", "CM_Reenumerate_DevNode failed: 19"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // MakePc gives each case a fresh machine, with only this case's fault. The program folder
        // is kept, so old reset logs are removed to make ResetLog read this case's file.
        MakePc();
        for (const fs::path& file : FilesEndingWith(pkg, "_RESET.log"))
            fs::remove(file);
        SetMachine("Faults", c.fault, "fail");
        // Codes 1,1,2 give one failed pass, so exactly one scan is attempted.
        DockSet({"SpeedCheck2Codes=1,1,2"});
        EXPECT_EQ(Run({"/r", "/s"}).exitCode, 0u);
        const auto log = ResetLog();
        const int scan = Find(log, "-----------Do ScanForHardwareChange---------");
        ASSERT_GE(scan, 0);
        // The failure is logged directly after the scan header, together with the error code; no
        // wait follows and nothing is re-enumerated.
        EXPECT_EQ(log[scan + 1], c.line);
        EXPECT_EQ(Count(log, "Wait 20 seconds"), 0);
        EXPECT_TRUE(JournalWith("device tree re-enumerated").empty());
        // The failed re-enumeration does not stop the command: the reset still goes out once.
        EXPECT_EQ(JournalWith(kReset).size(), 1u);
    }
}

// Without VIA_DEBUG, codes 7 and 5 produce none of their special messages or actions. With it,
// every code 7 starts one update of the Thunderbolt firmware, while code 5 only logs its line,
// once per 5 in the list.
TEST_F(FilterDriver, UnexpectedSpeedCodesActOnlyWithViaDebug) {
    struct Case {
        const char* viaDebug;
        const char* codes;
        const char* line;
        int lines;
        size_t tbtUpdates;
    } cases[] = {
        {"0", "1,7,7,7,7,7", "CheckSpeed=strange code, update TBT first", 0, 0},
        {"1", "1,7,7,7,7,7", "CheckSpeed=strange code, update TBT first", 5, 5},
        {"0", "1,5,5,2", "CheckSpeed=5, update USB HUB first", 0, 0},
        {"1", "1,5,5,2", "CheckSpeed=5, update USB HUB first", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("VIA_DEBUG=") + c.viaDebug + " codes " + c.codes);
        MakePc();
        for (const fs::path& file : FilesEndingWith(pkg, "_RESET.log"))
            fs::remove(file);
        SetConfig("configuration", "VIA_DEBUG", c.viaDebug);
        DockSet({std::string("SpeedCheck2Codes=") + c.codes});
        EXPECT_EQ(Run({"/r", "/s"}).exitCode, 0u);
        const auto log = ResetLog();
        EXPECT_EQ(Count(log, c.line), c.lines);
        // None of these codes leads to a hardware rescan.
        EXPECT_EQ(Count(log, "-----------Do ScanForHardwareChange---------"), 0);
        EXPECT_EQ(JournalWith("DeviceFWUTool.exe: started with /q").size(), c.tbtUpdates);
        // Each Thunderbolt update belongs to its pass: it comes right after that pass's check.
        const auto events = JournalEvents({"code 7", "DeviceFWUTool.exe: started", kAfd});
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i] == "DeviceFWUTool.exe: started") {
                // The i > 0 guard makes an update that came first compare against an empty string
                // and fail.
                EXPECT_EQ(i > 0 ? events[i - 1] : "", "code 7") << i;
            }
        }
        if (c.tbtUpdates > 0) {
            EXPECT_EQ(Count(log, "Updating Thunderbolt controller & PD firmware..."), 5);
            // Each update disables and then re-enables the controller's PCI device.
            EXPECT_EQ(JournalWith("device disabled: PCI\\VEN_8086&DEV_15F0").size(), 5u);
            EXPECT_EQ(JournalWith("device enabled: PCI\\VEN_8086&DEV_15F0").size(), 5u);
        }
        // The reset goes out in the end, once the driver answers.
        EXPECT_EQ(JournalWith(kReset).size(), 1u);
    }
}

TEST_F(FilterDriver, TheUsb3DriverPassesRunOnceInAProcess) {
    struct Case {
        const char* name;
        std::vector<std::string> faults;
        int passes;
        bool confirmed;
    } cases[] = {
        {"answer in ReturnCode.txt", {"BlankHubs=1"}, 1, true},
        {"no ReturnCode.txt", {"BlankHubs=1", "SpeedCheck3.File=none"}, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakePc();
        // Removing the whole package drops the earlier case's ReturnCode.txt and logs; MakePackage
        // then rebuilds the folder.
        fs::remove_all(pkg); // no ReturnCode.txt or log of the earlier case
        MakePackage();
        DockSet(c.faults);
        // The bare hub is programmed during detection; the update then finds the hub flagged and programs it
        // again, which asks for the USB3 driver a second time.
        EXPECT_EQ(Run({"/update2", "/s"}).exitCode, 0u);
        // Without ReturnCode.txt, the USB3 check is never confirmed, and four passes run instead
        // of one.
        EXPECT_EQ(fs::exists(pkg / "MCU3" / "ReturnCode.txt"), c.confirmed);
        const auto early = DebugLog();
        EXPECT_EQ(Count(early, "Install U3 filter driver"), c.passes);
        EXPECT_EQ(Count(early, "---checkHubSpeed to make sure filter driver"), c.passes);
        EXPECT_EQ(Count(early, "HubSpeed=3, means hub3 filter driver works good, continue"),
                  c.confirmed ? 1 : 0);
        const auto late = UpdateLog();
        // The install passes are all logged before OninitDialog, in debug.log; the update log
        // holds none of them and only one hub update.
        EXPECT_EQ(Count(late, "Install U3 filter driver"), 0);
        EXPECT_EQ(Count(late, "Updating USB hub firmware...30 seconds waitting"), 1);

        const auto events =
            JournalEvents({kAfd, "USB3 hub driver reloaded", "code 3", "HUBIspTool.exe: started with /DUD"});
        std::vector<std::string> expected;
        for (int pass = 0; pass < c.passes; ++pass)
            for (const char* event : {kAfd, "USB3 hub driver reloaded", "code 3"})
                expected.push_back(event);
        // Each pass adds an AFD start, a USB3 driver reload and a code 3 check; two /DUD hub
        // programs follow after all passes.
        expected.push_back("HUBIspTool.exe: started with /DUD");
        expected.push_back("HUBIspTool.exe: started with /DUD");
        EXPECT_EQ(events, expected);
    }
}

} // namespace

// A tool folder that cannot be entered fails its step and touches nothing else: the current
// directory is still the program's folder, whose debug.log must not be taken for the hub tool's
// DEBUG.LOG, nor deleted.
TEST_F(FilterDriver, AHubFolderThatCannotBeEnteredFailsTheInstallAndTouchesNothingElse) {
    // Without the USB_HUB2 folder, the hub tool's step cannot enter its directory.
    fs::remove_all(pkg / "USB_HUB2");
    Run({"/v"});
    const auto log = DebugLog();
    ASSERT_FALSE(log.empty());
    ASSERT_GE(log.size(), 3u);
    // Index 2 is the "start of tool" banner row, so this run's own debug.log was neither deleted
    // nor replaced.
    EXPECT_NE(log[2].find("start of tool"), std::string::npos) << "the run's own log was deleted";
    EXPECT_GE(Find(log, "USB_HUB2 cannot be entered, the step is not run"), 0);
    EXPECT_EQ(Find(log, "USB_HUB2\\DEBUG.LOG be genarated"), -1);
    EXPECT_EQ(Find(log, "DEBUG.LOG be genarated"), -1);
    // The install never started the AFD tool, and no driver was reported as working.
    EXPECT_TRUE(JournalWith(kAfd).empty());
    EXPECT_EQ(Find(log, "hub2 filter driver works good"), -1);
}
