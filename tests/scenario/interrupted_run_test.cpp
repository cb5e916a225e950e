// Nothing a run changes on the PC is lost, however the run ends: killed in the middle, stopped by a
// failing power or registry call, or run by the update service.
#include "harness.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

using namespace scenario;

namespace {

const std::string kSuspend = "{2a737441-1930-4402-8d77-b2bebba308a3}.{48e6b7a6-50f5-4782-a5d4-53bb8f07e226}";
const std::string kXhci = "PCI\\VEN_8086&DEV_15F0&SUBSYS_00008086&REV_06\\7&3A9C1D52&0&00000200E0";
const std::string kLan = "USB\\VID_2F7A&PID_3082\\8CAE4CD15207";

class InterruptedRun : public Sim {
  protected:
    void SetUp() override {
        Sim::SetUp();
        MakePc();
        MakePackage();
        // The user's own settings, each unlike what an update switches to.
        SetMachine("Power", kSuspend + ".AC", "1");
        SetMachine("Power", kSuspend + ".DC", "2");
        SetMachine("PowerShell", "CurrentUserPolicy", "RemoteSigned");
    }
    std::string MachineIni() const { return ReadFile(pc / "machine.ini"); }
    std::string Registry() const { return ReadFile(pc / "registry.ini"); }
    bool Has(const std::string& text) const { return MachineIni().find(text) != std::string::npos; }
    bool DeviceEnabled(const std::string& instanceId) const {
        return Has("InstanceID=" + instanceId + "\r\nEnabled=1");
    }
    std::vector<std::string> JournalSince(size_t from) const {
        const auto all = Journal();
        return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
    }
    // Every setting and device as the user had them, and no record of ours left behind.
    void ExpectPcAsBefore(const std::string& when) const {
        EXPECT_TRUE(Has(kSuspend + ".AC=1\r\n")) << when;
        EXPECT_TRUE(Has(kSuspend + ".DC=2\r\n")) << when;
        EXPECT_TRUE(Has("CurrentUserPolicy=RemoteSigned\r\n")) << when;
        EXPECT_FALSE(Has("Enable=0")) << when; // RTD3 of the Thunderbolt controller
        EXPECT_TRUE(DeviceEnabled(kXhci)) << when;
        EXPECT_TRUE(DeviceEnabled(kLan)) << when;
        EXPECT_EQ(Registry().find("TY-DOCK-FWUPDATE"), std::string::npos) << when << Registry();
    }
    fs::path PowerShellExe() const {
        return pc / "drive_c/Windows/System32/WindowsPowerShell/v1.0/powershell.exe";
    }
    std::vector<std::string> UpdateLog() const {
        return LogMessages(FilesEndingWith(pkg, "_UPDATE.log").back());
    }
    // So that a log read afterwards holds only what the next runs wrote.
    void RemoveLogs() const {
        for (const fs::path& log : FilesEndingWith(pkg, ".log"))
            fs::remove(log);
    }
    // Runs the command and calls strike with its process ID once the journal has a line
    // containing text.
    RunResult RunStrikingAt(const std::vector<std::string>& args, const std::string& text,
                            const std::function<void(int)>& strike) {
        const size_t from = Journal().size();
        Background run = Start(args);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Find(JournalSince(from), text) < 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_GE(Find(JournalSince(from), text), 0) << text;
        strike(run.pid);
        return Finish(run);
    }
    // Kills an update at the first journal line containing text.
    void KillUpdateAt(const std::string& text) {
        const RunResult r = RunStrikingAt({"/u", "/s"}, text, [](int pid) { kill(pid, SIGKILL); });
        EXPECT_FALSE(r.journalled);
    }
};

} // namespace

TEST_F(InterruptedRun, AKillDuringTheThunderboltStepIsPutRightByTheNextServiceCheck) {
    DockSet({"TbtProgram.Time=400"});
    KillUpdateAt("device disabled: " + kXhci);
    // What the killed run left: everything switched for the update, and its records.
    EXPECT_TRUE(Has(kSuspend + ".AC=0\r\n"));
    EXPECT_TRUE(Has("CurrentUserPolicy=Bypass\r\n"));
    EXPECT_TRUE(Has("Enable=0"));
    EXPECT_FALSE(DeviceEnabled(kXhci));
    EXPECT_FALSE(DeviceEnabled(kLan));

    const size_t from = Journal().size();
    Run({"1", "/s"});
    ExpectPcAsBefore("after the service check");
    // Put back before the dock is looked for, which a switched-off controller could hide.
    const auto journal = JournalSince(from);
    EXPECT_LT(Find(journal, "device enabled: " + kXhci), Find(journal, "HUBIspTool"));
}

TEST_F(InterruptedRun, AKillAtAnyStageOfTheGuardLosesNothing) {
    // Each moment lies between two changes of the guard: before the policy switch, after it,
    // after the suspend values, after RTD3.
    for (const std::string& moment :
         std::vector<std::string>{"registry key created: HKCU\\SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE\\PWRUSB",
                                  "execution policy (CurrentUser) set to Bypass", "DC=0", ": Enable=False",
                                  "device disabled: " + kLan}) {
        KillUpdateAt(moment);
        Run({"/v", "/s"});
        ExpectPcAsBefore(moment);
    }
}

TEST_F(InterruptedRun, AGuardThatStopsEarlyChangesNothing) {
    SetConfig("configuration", "ForceUpdate_Audio", "1");
    for (const char* fault : {"PowerGetActiveScheme", "PowerReadAC", "PowerReadDC", "RegistryCreate"}) {
        SetMachine("Faults", fault, "fail");
        const size_t from = Journal().size();
        const RunResult r = Run({"/update2", "/s"});
        EXPECT_EQ(r.exitCode, 0u) << fault;
        const auto journal = JournalSince(from);
        EXPECT_GE(Find(journal, "audio programmed"), 0) << fault;
        EXPECT_EQ(Find(journal, "execution policy (CurrentUser) set to"), -1) << fault;
        EXPECT_EQ(Find(journal, "Enable="), -1) << fault;
        EXPECT_EQ(Find(journal, "power setting written"), -1) << fault;
        SetMachine("Faults", fault, "");
        ExpectPcAsBefore(fault);
    }
}

TEST_F(InterruptedRun, APolicyThatCannotBeReadIsNeverChanged) {
    SetConfig("configuration", "ForceUpdate_Audio", "1");
    SimCmd({"pc", "set", "Faults", "PowerShell.PolicySilent=1"});
    const size_t from = Journal().size();
    EXPECT_EQ(Run({"/update2", "/s"}).exitCode, 0u);
    const auto journal = JournalSince(from);
    EXPECT_EQ(Find(journal, "execution policy (CurrentUser) set to"), -1);
    // RTD3 needs the scripts, which need Bypass: not read, so not switched either.
    EXPECT_EQ(Find(journal, "Enable="), -1);
    // Suspend is switched off for the update all the same, and back on after it.
    EXPECT_GE(Find(journal, "AC=0"), 0);
    ExpectPcAsBefore("policy unreadable");
}

TEST_F(InterruptedRun, ARestoreThatFailsKeepsTheRecordForTheNextRun) {
    DockSet({"TbtProgram.Time=400"});
    KillUpdateAt("device disabled: " + kXhci);
    SetMachine("Faults", "PowerWriteAC", "fail");
    SetMachine("Faults", "EnableDevNode", "fail");
    Run({"1", "/s"});
    EXPECT_TRUE(Has(kSuspend + ".AC=0\r\n"));
    EXPECT_NE(Registry().find("PWRUSB"), std::string::npos);
    EXPECT_NE(Registry().find("DEVICES"), std::string::npos);
    EXPECT_FALSE(DeviceEnabled(kXhci));

    SetMachine("Faults", "PowerWriteAC", "");
    SetMachine("Faults", "EnableDevNode", "");
    Run({"1", "/s"});
    ExpectPcAsBefore("after the faults are gone");
}

TEST_F(InterruptedRun, ADeviceThatCannotBeRecordedIsNotSwitchedOff) {
    SetConfig("configuration", "ForceUpdate_Audio", "1");
    SetMachine("Faults", "RegistryWrite", "fail");
    const size_t from = Journal().size();
    EXPECT_EQ(Run({"/update2", "/s"}).exitCode, 0u);
    const auto journal = JournalSince(from);
    EXPECT_GE(Find(journal, "audio programmed"), 0);
    EXPECT_EQ(Find(journal, "device disabled"), -1);
    SetMachine("Faults", "RegistryWrite", "");
    ExpectPcAsBefore("registry unwritable");
}

TEST_F(InterruptedRun, TheServiceUpdatePrintsNothingAndAsksNothing) {
    const size_t from = Journal().size();
    const RunResult r = Run({"2"}, "y\n");
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    const auto journal = JournalSince(from);
    EXPECT_GE(Find(journal, "MCU programmed to 1.21"), 0);
    EXPECT_EQ(Find(journal, "restart requested"), -1);
    EXPECT_EQ(Find(journal, "shutdown"), -1);
    ExpectPcAsBefore("after the service update");
}

// PowerShell's exit code says nothing about what a script or cmdlet did, so the restore reads back
// RTD3 and the policy; one that is not back keeps the backup key, and a later run puts it back.
TEST_F(InterruptedRun, ASettingPowerShellCouldNotPutBackWaitsForTheNextRun) {
    SetConfig("configuration", "ForceUpdate_Audio", "1");
    // Time between the guard and the restore for the fault to strike.
    DockSet({"AudioProgram.Time=200"});
    struct Case {
        std::string fault;   // a [Faults] key set to 1, or the program removed
        std::string notBack; // the setting the log names
        bool rtd3Back;       // RTD3 on again after the run
        std::string policy;  // the policy the run leaves
    } cases[] = {
        // PowerShell gone before the restore: cmd.exe answers 9009 and nothing runs.
        {"powershell.exe removed", "RTD3 of the Thunderbolt controller", false, "Bypass"},
        // The enable script runs and prints WMI's error; nothing changes.
        {"PowerShell.PutFails", "RTD3 of the Thunderbolt controller", false, "Bypass"},
        // The enable script works, but nothing printed can confirm it.
        {"PowerShell.Silent", "RTD3 of the Thunderbolt controller", true, "Bypass"},
        // Set-ExecutionPolicy is refused; RTD3, before it, is back.
        {"PowerShell.PolicyLocked", "Execution policy", true, "Bypass"},
        // The policy is set, but the query that confirms it prints nothing.
        {"PowerShell.PolicySilent", "Execution policy", true, "RemoteSigned"},
    };
    for (const Case& c : cases) {
        const bool removed = c.fault == "powershell.exe removed";
        const auto setFault = [&](bool on) {
            if (removed && on)
                fs::remove(PowerShellExe());
            else if (removed)
                fs::copy_file(BinDir() / "zentor-system-tool", PowerShellExe());
            else
                SetMachine("Faults", c.fault, on ? "1" : "");
        };
        RemoveLogs();
        const RunResult r = RunStrikingAt({"/update2", "/s"}, ": Enable=False", [&](int) { setFault(true); });
        EXPECT_EQ(r.exitCode, 0u) << c.fault; // the update itself went well
        EXPECT_GE(Find(UpdateLog(), c.notBack + " not put back, backup key kept"), 0) << c.fault;
        EXPECT_NE(Registry().find("PWRUSB"), std::string::npos) << c.fault;
        EXPECT_EQ(Has("Enable=0"), !c.rtd3Back) << c.fault;
        EXPECT_TRUE(Has("CurrentUserPolicy=" + c.policy + "\r\n")) << c.fault;
        // Suspend needs no PowerShell: it is back, and the next run writes it again.
        EXPECT_TRUE(Has(kSuspend + ".AC=1\r\n")) << c.fault;

        // While the fault lasts, every run tries again and keeps the key.
        Run({"1", "/s"});
        EXPECT_NE(Registry().find("PWRUSB"), std::string::npos) << c.fault;
        EXPECT_GE(Find(LogMessages(pkg / "debug.log"),
                       "Settings of an unfinished run not put back, backup key kept"),
                  0)
            << c.fault;

        setFault(false);
        const size_t from = Journal().size();
        Run({"1", "/s"});
        ExpectPcAsBefore(c.fault);
        EXPECT_GE(Find(JournalSince(from),
                       "registry key deleted: HKCU\\SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE\\PWRUSB"),
                  0)
            << c.fault;
    }
}

TEST_F(InterruptedRun, APowerShellThatChangesNothingFromTheStartLeavesNothingToPutBack) {
    SetConfig("configuration", "ForceUpdate_Audio", "1");
    // Neither RTD3 nor the policy can be switched: each reads as it was, so the run's own restore
    // is complete.
    for (const char* fault : {"PowerShell.PutFails", "PowerShell.PolicyLocked"}) {
        SetMachine("Faults", fault, "1");
        RemoveLogs();
        const size_t from = Journal().size();
        EXPECT_EQ(Run({"/update2", "/s"}).exitCode, 0u) << fault;
        EXPECT_EQ(Find(UpdateLog(), "not put back"), -1) << fault;
        EXPECT_GE(Find(JournalSince(from), "audio programmed"), 0) << fault;
        SetMachine("Faults", fault, "");
        ExpectPcAsBefore(fault);
    }
}

// The console's events during an update: Ctrl+C and Ctrl+Break (SIGINT, SIGQUIT) do not end it, and
// each leaves a line; the console closing, a log-off or a shutdown (SIGHUP, SIGTERM) end it only
// after everything is put back, with the last line and the code of a failed run.
TEST_F(InterruptedRun, ConsoleEventsDuringAnUpdateNeverLeaveThePcChanged) {
    for (const int endSignal : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(endSignal == SIGHUP ? "SIGHUP" : "SIGTERM");
        for (const auto& f : FilesEndingWith(pkg, "_UPDATE.log"))
            fs::remove(f);
        DockSet({"AudioProgram.Time=800"});
        SetConfig("configuration", "ForceUpdate_Audio", "1");
        const size_t from = Journal().size();
        Background run = Start({"/update2"});
        const auto waitFor = [&](const auto& done) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!done() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return done();
        };
        const auto updateLog = [&] {
            const auto logs = FilesEndingWith(pkg, "_UPDATE.log");
            return logs.empty() ? std::vector<std::string>() : LogMessages(logs.back());
        };
        ASSERT_TRUE(
            waitFor([&] { return Find(JournalSince(from), "FWUpdate.exe: started with /s /force") >= 0; }));
        kill(run.pid, SIGINT);
        ASSERT_TRUE(waitFor(
            [&] { return Find(updateLog(), "Ctrl+C ignored: the dock or the PC is being changed") >= 0; }));
        kill(run.pid, SIGQUIT);
        ASSERT_TRUE(waitFor([&] {
            return Find(updateLog(), "Ctrl+Break ignored: the dock or the PC is being changed") >= 0;
        }));
        kill(run.pid, endSignal);
        const RunResult r = Finish(run);
        EXPECT_TRUE(r.journalled);
        EXPECT_EQ(r.exitCode, 0x1001u);
        const auto journal = JournalSince(from);
        EXPECT_EQ(Find(journal, "audio programmed"), -1); // the process was gone before the tool's end
        const auto log = updateLog();
        const int end = Find(log, "The console closes, the user logs off or Windows shuts down: what the run "
                                  "changed is put back");
        ASSERT_GE(end, 0);
        EXPECT_EQ(log[end + 1], "-------end of tool, ret code=1001\n");
        ExpectPcAsBefore("after the end of the console");
        DockSet({"AudioProgram.Time=8"});
    }
}
