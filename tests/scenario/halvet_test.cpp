// Halvet, started by a script in the folder of the hub tool: its settings from SpiFlash.ini, the exit
// code it hands on and the ReturnCode.log it leaves.
#include "harness.h"

#include <cstdio>
#include <optional>

using namespace scenario;

namespace {

class HalvetLauncher : public Sim {
  protected:
    void SetUp() override {
        Sim::SetUp();
        MakePc();
        MakePackage();
        hubFolder = pkg / "USB_HUB3";
    }

    RunResult RunHalvet() { return RunIn(hubFolder, pkg / "Halvet", {}); }

    bool InJournal(const std::string& text, size_t from) const {
        const auto journal = Journal();
        for (size_t i = from; i < journal.size(); ++i)
            if (journal[i].find(text) != std::string::npos)
                return true;
        return false;
    }

    fs::path hubFolder;
};

const std::string kOldLog = "FW Upgrade, ErrorCode: 77\r\nleft by an earlier run\r\n";

TEST_F(HalvetLauncher, SpiFlashIniDecidesTheReturnLogAndTheExitCodePassesUnchanged) {
    const std::string packaged = ReadFile(hubFolder / "SpiFlash.ini");
    ASSERT_NE(packaged.find("[Misc]"), std::string::npos);
    const struct {
        const char* name;
        std::optional<std::string> spiFlash; // nothing: no SpiFlash.ini at all
        std::string toolExit;                // the hub tool's exit code (Dud.ExitCode)
        uint32_t exit;
        std::optional<std::string> returnLog; // nothing: the earlier ReturnCode.log is left as it was
    } cases[] = {
        {"packaged", packaged, "0", 0, "FW Upgrade, ErrorCode: 0\r\n"},
        {"shown, logged", "[Misc]\r\nHideWindows=0\r\nReturnLog=1\r\n", "3", 3,
         "FW Upgrade, ErrorCode: 3\r\n"},
        {"all bits set", "[Misc]\r\nReturnLog = 1\r\n", "0xFFFFFFFF", 0xFFFFFFFFu,
         "FW Upgrade, ErrorCode: -1\r\n"},
        {"sign bit", "[Misc]\r\nHideWindows=1 ReturnLog=1\r\n", "0x80000000", 0x80000000u,
         "FW Upgrade, ErrorCode: -2147483648\r\n"},
        {"no SpiFlash.ini", std::nullopt, "3", 3, std::nullopt},
        {"no [Misc]", "[TargetID_U3]\r\nReturnLog=1\r\n", "3", 3, std::nullopt},
        {"key after the next section", "[Misc]\r\nHideWindows=0\r\n[Other]\r\nReturnLog=1\r\n", "3", 3,
         std::nullopt},
        {"key before [Misc]", "[Before]\r\nReturnLog=1\r\n[Misc]\r\nHideWindows=1\r\n", "3", 3, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.spiFlash)
            WriteFile(hubFolder / "SpiFlash.ini", *c.spiFlash);
        else
            fs::remove(hubFolder / "SpiFlash.ini");
        WriteFile(hubFolder / "ReturnCode.log", kOldLog);
        DockSet({"Dud.ExitCode=" + c.toolExit});
        const size_t before = Journal().size();

        const RunResult r = RunHalvet();
        EXPECT_TRUE(r.journalled);
        EXPECT_EQ(r.exitCode, c.exit);
        char line[64];
        std::snprintf(line, sizeof line, "Halvet: exit code=0x%08X", c.exit);
        EXPECT_TRUE(InJournal(line, before)) << line;
        EXPECT_TRUE(InJournal("HUBIspTool.exe: started with /U", before));
        // Only "HideWindows=0" asks for the tool's window to show.
        const bool shown = c.spiFlash && c.spiFlash->find("HideWindows=0") != std::string::npos;
        EXPECT_EQ(InJournal("HUBIspTool.exe: window shown", before), shown);
        EXPECT_EQ(ReadFile(hubFolder / "ReturnCode.log"), c.returnLog.value_or(kOldLog));
    }
    // With exit code 0 the tool did its work.
    EXPECT_NE(Find(Journal(), "HUBIspTool.exe: USB hubs programmed to 0103 and 0103"), -1);
}

TEST_F(HalvetLauncher, MissingHubToolEndsWith0x1002AndRecordsIt) {
    fs::remove(hubFolder / "HUBIspTool.exe");
    WriteFile(hubFolder / "ReturnCode.log", kOldLog);
    const size_t before = Journal().size();
    const RunResult r = RunHalvet();
    EXPECT_EQ(r.exitCode, 0x1002u);
    EXPECT_TRUE(InJournal("Halvet: exit code=0x00001002", before));
    EXPECT_FALSE(InJournal("HUBIspTool.exe:", before));
    EXPECT_EQ(ReadFile(hubFolder / "ReturnCode.log"), "FW Upgrade, ErrorCode: 4098\r\n");
}

// The shell may report the start done without handing back a process: there is nothing to wait for,
// and Halvet says so with 0x1002 at once instead of waiting on nothing for ever.
TEST_F(HalvetLauncher, AStartWithoutAProcessToWaitForEndsWith0x1002) {
    SetMachine("Faults", "ShellOpenNoProcess", "fail");
    const size_t before = Journal().size();
    const RunResult r = RunHalvet();
    EXPECT_EQ(r.exitCode, 0x1002u);
    EXPECT_TRUE(InJournal("Halvet: exit code=0x00001002", before));
    EXPECT_EQ(ReadFile(hubFolder / "ReturnCode.log"), "FW Upgrade, ErrorCode: 4098\r\n");
}

TEST_F(HalvetLauncher, TheToolIsLookedForInTheCurrentFolderNotBesideHalvet) {
    // Halvet stands beside a hub tool of its own, but a script starts it in a folder without one.
    fs::copy_file(pkg / "Halvet", hubFolder / "Halvet");
    const fs::path elsewhere = pkg / "Audio";
    WriteFile(elsewhere / "SpiFlash.ini", "[Misc]\r\nReturnLog=1\r\n");
    const size_t before = Journal().size();
    const RunResult r = RunIn(elsewhere, hubFolder / "Halvet", {});
    EXPECT_EQ(r.exitCode, 0x1002u);
    EXPECT_FALSE(InJournal("HUBIspTool.exe:", before));
    EXPECT_EQ(ReadFile(elsewhere / "ReturnCode.log"), "FW Upgrade, ErrorCode: 4098\r\n");
}

} // namespace
