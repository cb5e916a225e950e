// The emulated dock and its tools, run the way the updater runs them: from their folder, by name.
#include "harness.h"

#include <chrono>
#include <thread>

namespace scenario {
namespace {

class SimDock : public Sim {
  protected:
    // The package provides the tool folders that Tool runs from.
    void SetUp() override {
        Sim::SetUp();
        MakePc();
        MakePackage();
    }

    RunResult Tool(const std::string& folder, const std::string& name,
                   const std::vector<std::string>& args = {}) {
        // Runs with the tool's folder as working directory. This is why each tool's output files
        // appear in that folder.
        return RunIn(pkg / folder, pkg / folder / name, args);
    }

    // Takes the text after the first '=' of "dock get" and strips trailing newlines. Without an
    // '=', the result is empty.
    std::string Dock(const std::string& key) {
        const RunResult r = SimCmd({"dock", "get", key});
        const size_t eq = r.out.find('=');
        std::string value = eq == std::string::npos ? "" : r.out.substr(eq + 1);
        while (!value.empty() && value.back() == '\n')
            value.pop_back();
        return value;
    }

    // The USB2 filter driver works and the DP hub firmware is accessible.
    void McuChannelReady() { DockSet({"U2FilterInstalled=1", "U2FilterLoaded=1", "LpCtl=1"}); }

    // The dock is on the bus while its USB ID is listed in machine.ini.
    bool DockOnBus() { return ReadFile(pc / "machine.ini").find("VID_2F7A&PID_307F") != std::string::npos; }

    bool WaitForDock(bool onBus) {
        // Polls 500 times at 10 ms, about 5 host seconds. It returns false on timeout, so callers
        // can ASSERT.
        for (int i = 0; i < 500; ++i) {
            if (DockOnBus() == onBus)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // MCU2 is the USB2 side. The same speed tool under MCU3 answers through ReturnCode.txt instead
    // of its exit code.
    static constexpr const char* kMcu2 = "MCU2";
    static constexpr const char* kSpeed = "HUBIspTool_NEW_CheckHubSpeed2_Silent.exe";
    static constexpr const char* kRead = "HUBIspTool_NEW_RSVREAD_ONLY2_Silent.exe";
    static constexpr const char* kWrite = "HUBIspTool_NEW_RSVWRITE_ONLY2_Silent.exe";
    static constexpr const char* kProgram = "HUBIspTool_NEW_RUN_ONLY2_Silent.exe";
};

TEST_F(SimDock, ReadersLeaveTheDocksVersionsInTheFilesTheUpdaterReads) {
    McuChannelReady();
    DockSet({"Mcu=1.27", "Pd1=3.4.05.06", "Pd2=1.2.03", "Tbt=43.10", "DpHub=1.02.003", "Audio=1.0.5"});

    ASSERT_EQ(Tool(kMcu2, kRead, {"40"}).exitCode, 0u);
    EXPECT_EQ(ReadFile(pkg / kMcu2 / "DataOutput.bin"),
              std::string("\x01\x27\x03\x04\x05\x06\x00\x01\x02\x03", 10));
    EXPECT_EQ(Dock("Pd1"), "3.4.05.06"); // four fields: the MCU minor byte is above 0x26

    ASSERT_EQ(Tool("TBT", "FwUpdateCmd.exe", {"EnumUpdatableDevices"}).exitCode, 0u);
    EXPECT_NE(
        ReadFile(pkg / "TBT" / "EnumUpdatableDevices.log").find("[ZENTOR]\r\nID=0x15EF\r\nVER=43.10\r\n"),
        std::string::npos);

    ASSERT_EQ(Tool("DP_HUB", "VmmDPTool.exe", {"-v", "-s"}).exitCode, 0u);
    // 13 characters: "Ver", 8 for the version and 2 for "\r\n".
    EXPECT_EQ(ReadFile(pkg / "DP_HUB" / "update.log").substr(0, 13), "Ver1.02.003\r\n");

    ASSERT_EQ(Tool("Audio", "FWUpdate.exe", {"/check_version"}).exitCode, 0u);
    EXPECT_NE(ReadFile(pkg / "Audio" / "FWUpdate.log").find("CURRENT_VERSION = 1.0.5\r\n"),
              std::string::npos);
}

TEST_F(SimDock, McuCommandsNeedTheFilterDriverInstalledAndReloaded) {
    // Without the filter driver, MCU tools exit 1 and write no result file.
    EXPECT_EQ(Tool(kMcu2, kSpeed).exitCode, 1u);
    EXPECT_EQ(Tool(kMcu2, kRead, {"40"}).exitCode, 1u);
    EXPECT_FALSE(fs::exists(pkg / kMcu2 / "DataOutput.bin"));

    EXPECT_EQ(Tool("USB_HUB2", "HUBIspTool.exe", {"/AFD"}).exitCode, 0u);
    EXPECT_TRUE(fs::exists(pkg / "USB_HUB2" / "DEBUG.LOG"));
    EXPECT_EQ(Tool(kMcu2, kSpeed).exitCode, 1u) << "installed but not yet loaded";
    Tool("MCU2/ReloadHub", "ReloadHalvet.exe");
    // The code changes only after both the install and the reload.
    EXPECT_EQ(Tool(kMcu2, kSpeed).exitCode, 2u);
    EXPECT_EQ(Tool(kMcu2, kRead, {"40"}).exitCode, 0u);

    // The USB3 side answers in ReturnCode.txt.
    Tool("MCU3", kSpeed);
    EXPECT_NE(ReadFile(pkg / "MCU3" / "ReturnCode.txt").find("Return Code=1"), std::string::npos);
    Tool("USB_HUB3", "HUBIspTool.exe", {"/AFD"});
    Tool("MCU3/ReloadHub", "ReloadHalvet.exe");
    Tool("MCU3", kSpeed);
    EXPECT_NE(ReadFile(pkg / "MCU3" / "ReturnCode.txt").find("[Result]\r\nReturn Code=3"), std::string::npos);
}

TEST_F(SimDock, UpdatersProgramTheVersionsTheImagesHold) {
    // config.ini promises 1.0.6 for the audio chip; its image holds 1.0.9.
    MakePackage({"Image.Audio=1.0.9"});
    McuChannelReady();
    Tool(kMcu2, kWrite, {"47", "0"});
    struct Case {
        const char* folder;
        const char* tool;
        std::vector<std::string> args;
        const char* key;
        const char* version;
    };
    // Programming the MCU restarts the dock, and tools fail while the dock is off the bus, so this
    // case stays last.
    const Case cases[] = {
        {"USB_HUB3", "HUBIspTool.exe", {"/DUD"}, "UsbHub2", "0103"},
        {"DP_HUB", "VmmUpdater.exe", {"-s2", "-u", "-fr", "DpHub_1.02.004.bin"}, "DpHub", "1.02.004"},
        {"Audio", "FWUpdate.exe", {"/s", "/force"}, "Audio", "1.0.9"},
        {kMcu2, kProgram, {}, "Mcu", "1.21"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        EXPECT_EQ(Tool(c.folder, c.tool, c.args).exitCode, 0u);
        EXPECT_EQ(Dock(c.key), c.version);
    }
    EXPECT_NE(ReadFile(pkg / "DP_HUB" / "update.log").find("Update result: 0"), std::string::npos);
    EXPECT_NE(ReadFile(pkg / "Audio" / "FWUpdate.log").find("UPDATE_STATUS = SUCCESS"), std::string::npos);
    // The hubs came back with their new revision digits; the MCU restarts the dock after programming.
    ASSERT_TRUE(WaitForDock(true));
    const std::string machine = ReadFile(pc / "machine.ini");
    EXPECT_NE(machine.find("HardwareID=USB\\VID_2F7A&PID_307F&REV_0103"), std::string::npos);
    // The old revision's entry is gone rather than listed alongside the new one.
    EXPECT_EQ(machine.find("REV_0102"), std::string::npos);
}

TEST_F(SimDock, ResetTakesTheDockAwayAndNewThunderboltFirmwareStartsWithIt) {
    McuChannelReady();
    DockSet({"Reset.Time=2000"}); // two host seconds at the test's time scale
    // The new Thunderbolt version waits as pending, and the running one stays 43.00 until the dock
    // resets.
    ASSERT_EQ(Tool("TBT", "DeviceFWUTool.exe", {"/q"}).exitCode, 0u);
    EXPECT_EQ(Dock("Tbt"), "43.00");
    EXPECT_EQ(Dock("TbtPending"), "44.00");

    ASSERT_EQ(Tool(kMcu2, kWrite, {"43", "1"}).exitCode, 0u);
    // The reset takes the dock off the bus at once, along with its Ethernet device.
    EXPECT_FALSE(DockOnBus());
    EXPECT_EQ(ReadFile(pc / "machine.ini").find("Orvana Thunderbolt 3 Dock USB Ethernet"), std::string::npos);
    EXPECT_EQ(Tool(kMcu2, kRead, {"40"}).exitCode, 1u) << "no dock while it restarts";

    ASSERT_TRUE(WaitForDock(true));
    EXPECT_EQ(Dock("Tbt"), "44.00");
    // After the restart the pending version is running, and LpCtl is back to 0. DP hub access
    // therefore does not survive a reset.
    EXPECT_EQ(Dock("LpCtl"), "0");
    const auto journal = Journal();
    // GE: the line may be journalled more than once.
    EXPECT_GE(Count(journal, "MCU command 43 1: dock reset"), 1);
    EXPECT_GE(Count(journal, "dock back on the bus after its restart"), 1);
}

TEST_F(SimDock, ExitCodeFaultHandsOnAllBitsAndLastsForItsRuns) {
    // All 32 bits of the exit code are set, to check that they pass through unchanged. Runs=1
    // limits the fault to one run.
    DockSet({"AudioProgram.ExitCode=0xFFFFFFFF", "AudioProgram.Runs=1"});
    const RunResult failed = Tool("Audio", "FWUpdate.exe", {"/s", "/force"});
    EXPECT_EQ(failed.exitCode, 0xFFFFFFFFu);
    EXPECT_NE(ReadFile(pkg / "Audio" / "FWUpdate.log").find("UPDATE_STATUS = FAIL"), std::string::npos);
    // A failed run leaves the version as it was.
    EXPECT_EQ(Dock("Audio"), "1.0.5");

    EXPECT_EQ(Tool("Audio", "FWUpdate.exe", {"/s", "/force"}).exitCode, 0u);
    // The fault is used up, and the default package programs 1.0.6.
    EXPECT_EQ(Dock("Audio"), "1.0.6");
}

TEST_F(SimDock, FileFaultsSpoilTheResultFile) {
    McuChannelReady();
    struct Case {
        const char* fault;
        size_t size; // of DataOutput.bin afterwards; 0: none
    };
    for (const Case& c : {Case{"none", 0}, Case{"truncated", 5}, Case{"corrupt", 10}}) {
        SCOPED_TRACE(c.fault);
        // Removed so a file left by an earlier case cannot pass as this case's result.
        fs::remove(pkg / kMcu2 / "DataOutput.bin");
        DockSet({std::string("McuRead.File=") + c.fault});
        EXPECT_EQ(Tool(kMcu2, kRead, {"40"}).exitCode, 0u);
        const fs::path file = pkg / kMcu2 / "DataOutput.bin";
        // A size of 0 stands for no file.
        EXPECT_EQ(fs::exists(file) ? fs::file_size(file) : 0u, c.size);
        if (c.size == 10) {
            // The corrupt file keeps its full length, but its first byte differs from the one a
            // normal read writes.
            EXPECT_NE(ReadFile(file)[0], '\x01');
        }
    }
}

TEST_F(SimDock, SequencesOfReadingsAreUsedUpOneRunAtATime) {
    McuChannelReady();
    // Each sequence is used up one run at a time, and afterwards the dock's state answers again.
    DockSet({"SpeedCheck2Codes=1,5,2", "DpZeroReadings=1", "McuInvalidReadings=1"});
    EXPECT_EQ(Tool(kMcu2, kSpeed).exitCode, 1u);
    EXPECT_EQ(Tool(kMcu2, kSpeed).exitCode, 5u);
    EXPECT_EQ(Tool(kMcu2, kSpeed).exitCode, 2u);
    // With the filter unloaded, the state answers 1, which tells it apart from the sequence's last
    // code, 2.
    DockSet({"U2FilterLoaded=0"});
    EXPECT_EQ(Tool(kMcu2, kSpeed).exitCode, 1u) << "the sequence is used up: the dock's state answers";
    DockSet({"U2FilterLoaded=1"});

    Tool("DP_HUB", "VmmDPTool.exe", {"-v", "-s"});
    EXPECT_EQ(ReadFile(pkg / "DP_HUB" / "update.log").substr(0, 11), "Ver0.00.000");
    Tool("DP_HUB", "VmmDPTool.exe", {"-v", "-s"});
    EXPECT_EQ(ReadFile(pkg / "DP_HUB" / "update.log").substr(0, 11), "Ver1.02.003");

    Tool(kMcu2, kRead, {"40"});
    EXPECT_EQ(ReadFile(pkg / kMcu2 / "DataOutput.bin")[0], '\x66');
    Tool(kMcu2, kRead, {"40"});
    EXPECT_EQ(ReadFile(pkg / kMcu2 / "DataOutput.bin")[0], '\x01');
}

TEST_F(SimDock, UnplugTakesOnlyTheDockAndPlugKeepsASwitchedOffDevice) {
    SetMachine("Device.103", "Enabled", "0"); // the dock's Ethernet device, switched off
    ASSERT_EQ(SimCmd({"unplug"}).status, 0);
    std::string machine = ReadFile(pc / "machine.ini");
    // Unplug removes only the entries owned by the dock. Other adapters and USB devices stay.
    EXPECT_EQ(machine.find("Owner=dock"), std::string::npos);
    EXPECT_NE(machine.find("[Adapter.1]"), std::string::npos);
    EXPECT_NE(machine.find("USB\\VID_046D&PID_C077"), std::string::npos);

    ASSERT_EQ(SimCmd({"plug"}).status, 0);
    machine = ReadFile(pc / "machine.ini");
    const size_t lan = machine.find("[Device.103]");
    ASSERT_NE(lan, std::string::npos);
    // Enabled=0 must lie inside Device.103's section, before the next section starts, so plug kept
    // the switched-off state.
    EXPECT_NE(machine.find("Enabled=0", lan), std::string::npos);
    EXPECT_LT(machine.find("Enabled=0", lan), machine.find("[Device.104]"));
    EXPECT_NE(machine.find("Orvana Thunderbolt 3 Dock USB Ethernet"), std::string::npos);
}

TEST_F(SimDock, LostDockFailsEveryTool) {
    McuChannelReady();
    DockSet({"Lost=1"});
    EXPECT_FALSE(DockOnBus());
    EXPECT_EQ(Tool(kMcu2, kRead, {"40"}).exitCode, 1u);
    EXPECT_EQ(Tool("Audio", "FWUpdate.exe", {"/check_version"}).exitCode, 1u);
    EXPECT_FALSE(fs::exists(pkg / "Audio" / "FWUpdate.log"));
    // MCU versions have two fields, like 1.27, so a three-field value is refused with status 2.
    EXPECT_EQ(SimCmd({"dock", "set", "Mcu=1.2.3"}).status, 2) << "a bad value is refused";
}

} // namespace
} // namespace scenario
