// The update sequence against the emulated dock: order, failures, retries, the power guard and
// the restart question.
#include "harness.h"

#include <algorithm>

using namespace scenario;

namespace {

const std::vector<std::string> kSameAsDock = {"UsbHub1=0102",   "UsbHub2=0102", "Mcu=1.20",   "Pd1=1.2.03",
                                              "DpHub=1.02.003", "Tbt=43.00",    "Audio=1.0.5"};

class Update : public Sim {
  protected:
    void SetUp() override {
        Sim::SetUp();
        MakePc();
    }
    std::vector<std::string> UpdateLog() const {
        const auto logs = FilesEndingWith(pkg, "_UPDATE.log");
        return logs.empty() ? std::vector<std::string>() : LogMessages(logs.back());
    }
    // Journal lines of the last run of the updater (from its start to its exit code).
    std::vector<std::string> JournalOf(size_t from) const {
        const auto all = Journal();
        return std::vector<std::string>(all.begin() + static_cast<long>(std::min(from, all.size())),
                                        all.end());
    }
    std::string MachineIni() const { return ReadFile(pc / "machine.ini"); }
    std::string PowerSection() const {
        const std::string text = MachineIni();
        const size_t at = text.find("[Power]");
        return at == std::string::npos ? "" : text.substr(at, text.find("\n[", at) - at);
    }
    std::string Registry() const { return ReadFile(pc / "registry.ini"); }
};

} // namespace

TEST_F(Update, SilentUpdateOfAnOlderDockRunsEveryStepInOrderAndPutsThePcBack) {
    MakePackage();
    const std::string powerBefore = PowerSection();
    const size_t from = Journal().size();
    const RunResult r = Run({"/u", "/s"});
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    EXPECT_EQ(r.out.find("Would you like to restart"), std::string::npos);

    const auto journal = JournalOf(from);
    int last = -1;
    for (const char* step : {"audio programmed to 1.0.6", "DP hub programmed to 1.02.004",
                             "USB hubs programmed to 0103 and 0103", "Thunderbolt NVM programmed to 44.00",
                             "MCU programmed to 1.21"}) {
        const int at = Find(journal, step, last + 1);
        EXPECT_GT(at, last) << step;
        last = at;
    }
    // Kept awake, and USB selective suspend off in effect, from before the first firmware write to
    // after the last.
    const std::string suspend = "power setting in effect: {2a737441-1930-4402-8d77-b2bebba308a3} "
                                "{48e6b7a6-50f5-4782-a5d4-53bb8f07e226}";
    const int first = Find(journal, "audio programmed to 1.0.6");
    EXPECT_LT(Find(journal, "Zentor_FwUpdate: power request set"), first);
    EXPECT_LT(Find(journal, suspend + " AC=0"), first);
    EXPECT_LT(Find(journal, suspend + " DC=0"), first);
    EXPECT_GT(Find(journal, "Zentor_FwUpdate: power request cleared"), last);
    EXPECT_GT(Find(journal, suspend + " AC=1"), last);
    EXPECT_GT(Find(journal, suspend + " DC=1"), last);
    const auto log = UpdateLog();
    EXPECT_GE(Find(log, "--- Update firmware start at "), 0);
    EXPECT_GE(Find(log, "Firmware update completed!"), 0);
    EXPECT_EQ(Find(log, "Some component update failure!!"), -1);
    // The MCU restarted the dock itself: no extra power cycle.
    EXPECT_EQ(Find(log, "Power cycling dock by reset PD"), -1);

    // The PC is as it was: suspend values, the backup key gone.
    EXPECT_EQ(PowerSection(), powerBefore);
    EXPECT_EQ(Registry().find("PWRUSB"), std::string::npos);

    const RunResult check = Run({"1", "/s"});
    EXPECT_EQ(check.exitCode, 0u);
}

TEST_F(Update, NothingFlaggedWritesSkipLinesOnly) {
    MakePackage(kSameAsDock);
    const size_t from = Journal().size();
    const RunResult r = Run({"/update2"});
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    const auto log = UpdateLog();
    // Without a version check only the hub revisions from detection are known.
    for (const char* skip : {"Audio Firmware version =           \n", "DP Hub FW version  =           \n",
                             "USB Hub FW version =       0102\n", "TBT NVM version    =           \n",
                             "MCU Firmware version =           \n"})
        EXPECT_GE(Find(log, skip), 0) << skip;
    const auto journal = JournalOf(from);
    EXPECT_EQ(Count(journal, "device disabled: USB\\VID_2F7A&PID_3082"), 3);
    // Once at the end of the sequence, once more at the end of the run.
    EXPECT_EQ(Count(journal, "device enabled: USB\\VID_2F7A&PID_3082"), 2);
    EXPECT_EQ(Count(journal, "programmed"), 0);
    EXPECT_EQ(Count(journal, "MCU command 43"), 0);
    // The restart question is asked whatever the outcome; end of input answers no.
    EXPECT_NE(r.out.find("Would you like to restart Windows to make new dock firmware effective?"),
              std::string::npos);
    EXPECT_EQ(Count(journal, "restart requested"), 0);
}

TEST_F(Update, FailedStepsSetTheirBitsAndSkipThePowerCycle) {
    MakePackage();
    SetConfig("configuration", "ForceUpdate_Audio", "1");
    SetConfig("configuration", "ForceUpdate_Tbt", "1");
    DockSet({"AudioProgram.ExitCode=1"});
    RunResult r = Run({"/update2"});
    EXPECT_EQ(r.exitCode, 0x8001u);
    EXPECT_NE(r.out.find("Update Audio fail!\n"), std::string::npos);
    auto log = UpdateLog();
    EXPECT_GE(Find(log, "Update Audio fail"), 0);
    EXPECT_GE(Find(log, "TBT update success."), 0);
    EXPECT_EQ(Find(log, "Power cycling dock by reset PD"), -1);
    EXPECT_GE(Find(log, "Some component update failure!!"), 0);

    for (const auto& f : FilesEndingWith(pkg, "_UPDATE.log"))
        fs::remove(f);
    DockSet({"AudioProgram.ExitCode=1", "TbtProgram.ExitCode=1"});
    r = Run({"/update2", "/s"});
    EXPECT_EQ(r.exitCode, 0x8041u);
    log = UpdateLog();
    EXPECT_GE(Find(log, "Update TBT fail!\n"), 0);
}

TEST_F(Update, ThunderboltWithoutMcuUpdateIsFollowedByADockReset) {
    MakePackage();
    SetConfig("configuration", "ForceUpdate_Tbt", "1");
    const size_t from = Journal().size();
    const RunResult r = Run({"/update2"});
    EXPECT_EQ(r.exitCode, 0u) << r.out;
    // The device ID is read first, then the flag is set.
    const auto log = UpdateLog();
    const int enumRun = Find(log, "|---- FwUpdateCmd.exe EnumUpdatableDevices -------------|");
    const int forced = Find(log, "Force update TBT+PD firmware");
    ASSERT_GE(enumRun, 0);
    EXPECT_GT(forced, enumRun);
    EXPECT_GE(Find(log, "\n\rPower cycling dock by reset PD, please wait 80 seconds....\n\r"), 0);
    const auto journal = JournalOf(from);
    const int programmed = Find(journal, "Thunderbolt NVM programmed to 44.00");
    ASSERT_GE(programmed, 0);
    EXPECT_GT(Find(journal, "MCU command 43 1: dock reset", programmed), programmed);
    // The quick-update announce names the package version.
    EXPECT_NE(r.out.find("Force update TBT to      44.00 ["), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("]\n"), std::string::npos);

    const RunResult listing = Run({"/v"});
    // Active after the reset; still flagged, as ForceUpdate_Tbt stays in config.ini.
    EXPECT_NE(listing.out.find("Tbt NVM FW version =      44.00 ["), std::string::npos) << listing.out;
}

TEST_F(Update, DpHubIsRetriedThreeTimesAfterPowerCycles) {
    MakePackage();
    SetConfig("configuration", "ForceUpdate_DpHub", "1");
    DockSet({"DpProgram.Fail=1", "DpProgram.ExitCode=0"});
    const RunResult r = Run({"/update2", "/s"});
    EXPECT_EQ(r.exitCode, 0x8004u);
    EXPECT_EQ(r.out, "\nUpdate DP fail!\n"); // the empty line: the PC's own adapter before the dock's
    const auto log = UpdateLog();
    EXPECT_EQ(Count(log, "|---- VmmUpdater.exe -s2 -u -fr "), 4);
    for (const char* retry : {"DP_Hub update fail, retry=1", "DP_Hub update fail, retry=2",
                              "DP_Hub update fail, retry=3", "DP_Hub update fail, retry=4"})
        EXPECT_EQ(Count(log, retry), 1) << retry;
    EXPECT_EQ(Count(log, "Power Cycling DP_HUB by (cmd=48, P6.3)"), 3);
    EXPECT_GE(Find(log, "update DP fail!"), 0);
}

TEST_F(Update, McuAnsweringFiveRunsTheHubUpdateEachTime) {
    MakePackage();
    SetConfig("configuration", "ForceUpdate_Mcu", "1");
    DockSet({"McuProgram.ExitCode=5"});
    const RunResult r = Run({"/update2", "/s"});
    EXPECT_EQ(r.exitCode, 0x8002u);
    const auto log = UpdateLog();
    EXPECT_EQ(Count(log, "|     ExeVIA 0=5"), 15);
    EXPECT_EQ(Count(log, "MCU ret=5, try to update USB_HUB"), 3);
    EXPECT_EQ(Count(log, "Skip USB firmware update."), 3);
    EXPECT_EQ(Count(log, "update MCU fail, retry again!"), 3);
    EXPECT_EQ(r.out, "\nUpdate MCU fail!\n");
}

TEST_F(Update, DockLostInsideTheMcuUpdate) {
    MakePackage();
    SetConfig("configuration", "ForceUpdate_Mcu", "1");
    std::string ones = "SpeedCheck2Codes=1";
    for (int i = 0; i < 80; ++i)
        ones += ",1";
    DockSet({ones});
    const RunResult r = Run({"/update2", "/s"});
    EXPECT_EQ(r.exitCode, 0x8002u);
    const auto log = UpdateLog();
    EXPECT_GE(Find(log, "MCU update timout, maybe dock lost!"), 0);
    EXPECT_EQ(Find(log, "update MCU fail, retry again!"), -1);
    // The 81st hub-tool run still ran and copied its log; from then on every run answers 0x1004.
    EXPECT_GE(Find(log, "|     generate DEBUG_80.LOG"), 0);
    EXPECT_EQ(Find(log, "ret=4100"), -1);
}

TEST_F(Update, ForcedUpdateWithSwitchedReturnCode) {
    MakePackage(kSameAsDock);
    SetConfig("configuration", "SwitchUpdateReturnCode", "1");
    // Nothing to update: 0, and the switch does not apply.
    RunResult r = Run({"/u", "/s"});
    EXPECT_EQ(r.exitCode, 0u);
    // "/f" updates every component though all are current; success 0 becomes 1.
    const size_t from = Journal().size();
    r = Run({"/u", "/s", "/f"});
    EXPECT_EQ(r.exitCode, 1u);
    const auto journal = JournalOf(from);
    for (const char* step : {"audio programmed", "DP hub programmed", "USB hubs programmed",
                             "Thunderbolt NVM programmed", "MCU programmed"})
        EXPECT_GE(Find(journal, step), 0) << step;
    EXPECT_GE(Find(UpdateLog(), "*** Force update all ***\n"), 0);
}

TEST_F(Update, ABackupKeyLeftByAKilledRunIsUsedAndDeleted) {
    MakePackage();
    // A killed run switched suspend off and left the values it found in the backup key.
    SetMachine("Power", "{2a737441-1930-4402-8d77-b2bebba308a3}.{48e6b7a6-50f5-4782-a5d4-53bb8f07e226}.AC",
               "0");
    SetMachine("Power", "{2a737441-1930-4402-8d77-b2bebba308a3}.{48e6b7a6-50f5-4782-a5d4-53bb8f07e226}.DC",
               "0");
    WriteFile(pc / "registry.ini", "[HKCU\\SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE\\PWRUSB]\r\n"
                                   "ACPowerIndex=dword:0x00000001\r\nDCPowerIndex=dword:0x00000001\r\n"
                                   "defaultExecutionPolicyByPass=dword:0x00000001\r\n"
                                   "defaultRtd3Tbt3=dword:0xffffffff\r\n");
    SetConfig("configuration", "ForceUpdate_Audio", "1");
    const RunResult r = Run({"/update2", "/s"});
    EXPECT_EQ(r.exitCode, 0u);
    const std::string machine = MachineIni();
    EXPECT_NE(machine.find("{48e6b7a6-50f5-4782-a5d4-53bb8f07e226}.AC=1"), std::string::npos);
    EXPECT_NE(machine.find("{48e6b7a6-50f5-4782-a5d4-53bb8f07e226}.DC=1"), std::string::npos);
    EXPECT_EQ(Registry().find("PWRUSB"), std::string::npos);
    EXPECT_GE(Find(UpdateLog(), " open registry ok!"), 0); // the message starts with its own CR LF
}

TEST_F(Update, ARunThatChangedNothingStillDeletesALeftoverKey) {
    MakePackage(kSameAsDock);
    WriteFile(pc / "registry.ini", "[HKCU\\SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE\\PWRUSB]\r\n"
                                   "ACPowerIndex=dword:0x00000001\r\n");
    const RunResult r = Run({"1", "/s"});
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(Registry().find("PWRUSB"), std::string::npos);
}

TEST_F(Update, RestartQuestionAfterTheUpdate) {
    MakePackage(kSameAsDock);
    struct Case {
        std::vector<std::string> args;
        std::string input;
        bool asked, restarted;
    } cases[] = {
        {{"/update2"}, "y\n", true, true},
        {{"/update2"}, "n\n", true, false},
        {{"/update2", "/s"}, "y\n", false, false},
    };
    for (const Case& c : cases) {
        const size_t from = Journal().size();
        const RunResult r = Run(c.args, c.input);
        EXPECT_EQ(r.exitCode, 0u);
        EXPECT_EQ(r.out.find("Would you like to restart Windows") != std::string::npos, c.asked) << c.input;
        EXPECT_EQ(Count(JournalOf(from), "restart requested") > 0, c.restarted) << c.input;
    }
}

TEST_F(Update, ExecutionPolicyAndRtd3ArePutBackAsTheyWere) {
    MakePackage();
    SetConfig("configuration", "ForceUpdate_Audio", "1");
    struct Case {
        std::string policy;
        std::string after;
        bool touched; // set back at the end
    } cases[] = {
        {"Bypass", "Bypass", false},
        {"RemoteSigned", "RemoteSigned", true},
        {"Undefined", "Undefined", true},
    };
    for (const Case& c : cases) {
        SetMachine("PowerShell", "CurrentUserPolicy", c.policy);
        const size_t from = Journal().size();
        const RunResult r = Run({"/update2", "/s"});
        EXPECT_EQ(r.exitCode, 0u) << c.policy;
        const auto journal = JournalOf(from);
        EXPECT_NE(MachineIni().find("CurrentUserPolicy=" + c.after + "\r\n"), std::string::npos) << c.policy;
        // Switched to Bypass for the update, and (unless it was Bypass) set back at the end.
        EXPECT_GE(Find(journal, "execution policy (CurrentUser) set to Bypass"), 0) << c.policy;
        EXPECT_EQ(Count(journal, "execution policy (CurrentUser) set to "), c.touched ? 2 : 1) << c.policy;
        // RTD3 was on: off for the update, on again afterwards.
        const int off = Find(journal, ": Enable=False");
        ASSERT_GE(off, 0) << c.policy;
        EXPECT_GT(Find(journal, ": Enable=True", off), off) << c.policy;
        EXPECT_EQ(Registry().find("PWRUSB"), std::string::npos);
    }
}

TEST_F(Update, Rtd3ThatWasOffStaysOff) {
    MakePackage();
    SetConfig("configuration", "ForceUpdate_Audio", "1");
    SimCmd({"pc", "set", "PowerDevice.2", "Enable=0"});
    const size_t from = Journal().size();
    EXPECT_EQ(Run({"/update2", "/s"}).exitCode, 0u);
    const auto journal = JournalOf(from);
    // Read as off, it is not switched at all: a run switches only what it can switch back.
    EXPECT_EQ(Find(journal, ": Enable="), -1);
    EXPECT_GE(Find(UpdateLog(), "1 HW ID: PCI\\VEN_8086&DEV_15EB"), 0);
}

TEST_F(Update, WithoutPowerShellTheUpdateGoesOnAndNoPolicyIsTouched) {
    MakePackage();
    SetConfig("configuration", "ForceUpdate_Audio", "1");
    fs::remove(pc / "drive_c" / "Windows" / "System32" / "WindowsPowerShell" / "v1.0" / "powershell.exe");
    const size_t from = Journal().size();
    const RunResult r = Run({"/update2", "/s"});
    EXPECT_EQ(r.exitCode, 0u);
    const auto journal = JournalOf(from);
    EXPECT_GE(Find(journal, "audio programmed"), 0);
    EXPECT_EQ(Find(journal, "execution policy"), -1);
    EXPECT_EQ(Find(journal, "Enable="), -1);
    EXPECT_EQ(Registry().find("PWRUSB"), std::string::npos);
}

TEST_F(Update, APowerShellThatNeverAnswersIsEndedAtItsLimit) {
    MakePackage();
    SetConfig("configuration", "ForceUpdate_Audio", "1");
    // Longer than the 120-second limit of a captured command, short enough to be gone soon after.
    SimCmd({"pc", "set", "Faults", "PowerShell.Hang=300"});
    timeScale = "2000";
    const RunResult r = Run({"/update2", "/s"});
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_GE(Find(Journal(), "audio programmed"), 0);
    // Suspend is back on at the end all the same.
    EXPECT_NE(MachineIni().find("{48e6b7a6-50f5-4782-a5d4-53bb8f07e226}.AC=1"), std::string::npos);
}

TEST_F(Update, AConsoleNobodyReadsDoesNotStopTheUpdateHalfway) {
    MakePackage();
    SetConfig("configuration", "ForceUpdate_Audio", "1");
    const RunResult r = RunWithClosedOutput({"/update2"});
    EXPECT_TRUE(r.journalled);
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_GE(Find(Journal(), "audio programmed"), 0);
    // The end sequence ran: the adapter is on again and the backup key is gone.
    EXPECT_NE(MachineIni().find("InstanceID=USB\\VID_2F7A&PID_3082\\8CAE4CD15207\r\nEnabled=1"),
              std::string::npos);
    EXPECT_EQ(Registry().find("PWRUSB"), std::string::npos);
}

TEST_F(Update, AHugeWaitTimeFromConfigDoesNotOverflowTheToolLimit) {
    MakePackage();
    SetConfig("configuration", "ForceUpdate_Audio", "1");
    SetConfig("configuration", "UpdateWaitTime_Audio", "200000000");
    const RunResult r = Run({"/update2", "/s"});
    EXPECT_EQ(r.exitCode, 0u);
    const auto log = UpdateLog();
    EXPECT_GE(Find(log, "|     ExecAndWait(FWUpdate.exe /s /force),ret=0"), 0);
    EXPECT_GE(Find(log, "Audio update success."), 0);
}

// The user's temporary folder may hold blanks and letters of no 8-bit code page: the Thunderbolt
// power scripts still run from it, switch RTD3 off for the update and on again afterwards.
TEST_F(Update, TheRtd3ScriptsRunFromATemporaryFolderWithBlanksAndLettersBeyondAscii) {
    MakePackage(kSameAsDock);
    const std::string windowsTemp = "C:\\Users\\John Sm\xC3\xADth\\AppData\\Local\\Temp\\";
    SetMachine("Account", "TempFolder", windowsTemp);
    const size_t from = Journal().size();
    ASSERT_EQ(Run({"/update2", "/s"}).exitCode, 0u);
    const auto journal = JournalOf(from);
    const int off =
        Find(journal, "PCI\\VEN_8086&DEV_15EB&SUBSYS_85DA103C&REV_06\\4&2C9F4B5A&0&00E4_0: Enable=False");
    ASSERT_GE(off, 0);
    EXPECT_GT(Find(journal, ": Enable=True", off), off);
    EXPECT_EQ(MachineIni().find("Enable=0"), std::string::npos);

    const fs::path temp = pc / "drive_c" / "Users" / "John Sm\xC3\xADth" / "AppData" / "Local" / "Temp";
    // The scripts stay, their batch files go, and the folder holds nothing else of the run.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(temp))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"DisRTD3Tbt3.ps1", "EnRTD3Tbt3.ps1", "GetRTD3Tbt3.ps1"}));
    // Each batch line is ASCII: the folder is named only through the batch file's own place.
    EXPECT_EQ(ReadFile(temp / "GetRTD3Tbt3.ps1").find("Sm\xC3\xADth"), std::string::npos);
}

// A run puts the PC back without a trace of its own: the registry key it made goes once it is
// empty (a key that holds anything else stays), and no empty temporary file is left.
TEST_F(Update, ARunLeavesNeitherItsEmptyKeyNorATemporaryFile) {
    struct Case {
        const char* name;
        std::string registry; // before the run
        bool keyStays;
    } cases[] = {
        {"fresh PC", "", false},
        {"an empty key from before", "[HKCU\\SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE]\r\n", false},
        {"a value of someone else's", "[HKCU\\SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE]\r\nOther=sz:keep\r\n",
         true},
    };
    MakePackage(kSameAsDock);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(pc / "registry.ini");
        if (!c.registry.empty())
            WriteFile(pc / "registry.ini", c.registry);
        ASSERT_EQ(Run({"/update2", "/s"}).exitCode, 0u);
        EXPECT_EQ(Registry().find("[HKCU\\SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE]") != std::string::npos,
                  c.keyStays)
            << Registry();
        EXPECT_EQ(Registry().find("PWRUSB"), std::string::npos);
        if (c.keyStays) {
            EXPECT_NE(Registry().find("Other=sz:keep"), std::string::npos);
        }
        for (const auto& entry : fs::directory_iterator(pc / "drive_c" / "Windows" / "Temp"))
            EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

TEST_F(Update, AToolFolderThatCannotBeEnteredFailsItsStepOnly) {
    MakePackage();
    SetConfig("configuration", "ForceUpdate_Audio", "1");
    SetConfig("configuration", "ForceUpdate_DpHub", "1");
    fs::remove_all(pkg / "Audio");
    const size_t from = Journal().size();
    const RunResult r = Run({"/update2", "/s"});
    EXPECT_EQ(r.exitCode, 0x8001u);
    const auto log = UpdateLog();
    EXPECT_GE(Find(log, "Audio cannot be entered, the step is not run"), 0);
    const auto journal = JournalOf(from);
    EXPECT_EQ(Find(journal, "FWUpdate.exe: started"), -1);
    EXPECT_GE(Find(journal, "DP hub programmed to 1.02.004"), 0);
}
