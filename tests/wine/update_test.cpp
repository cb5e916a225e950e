// The Windows build's whole job on the Windows PC under Wine, through the Win32 backend as it ships:
// the versions listed, every component updated with the devices switched and the power settings
// guarded and put back, and a run killed in the middle put right by the next.
#include "wine_pc.h"

#include <string>
#include <vector>

namespace {

using scenario::Count;
using scenario::Find;
using scenario::RunResult;

const std::string kLan = "USB\\VID_2F7A&PID_3082\\8CAE4CD15207";
const std::string kXhci = "PCI\\VEN_8086&DEV_15F0&SUBSYS_00008086&REV_06\\7&3A9C1D52&0&00000200E0";
const std::string kSuspend = "{2a737441-1930-4402-8d77-b2bebba308a3} {48e6b7a6-50f5-4782-a5d4-53bb8f07e226}";

class WineUpdate : public winepc::WinePc {
  protected:
    bool DeviceEnabled(const std::string& instanceId) const {
        const std::string machine = ReadFile(pc / "machine.ini");
        const size_t at = machine.find("InstanceID=" + instanceId + "\r\n");
        return at != std::string::npos && machine.find("Enabled=1", at) == machine.find("Enabled=", at);
    }
};

TEST_F(WineUpdate, ListsTheSevenVersionsAndAsksForTheUpdate) {
    const size_t from = Journal().size();
    const RunResult r = Run({"/v"});
    EXPECT_EQ(r.exitCode, 1u) << r.out << r.err;
    EXPECT_TRUE(r.journalled);
    for (const char* line : {"Dock Name = Orvana Thunderbolt 3 Dock\n", "MAC Address = 8C-AE-4C-D1-52-07\n",
                             "Tbt NVM FW version =      43.00 [Need upgrade to      44.00]\n",
                             "Pd      FW version =     1.2.03 [Need upgrade to     1.2.04]\n",
                             "UsbHub1 FW version =       0102 [Need upgrade to       0103]\n",
                             "UsbHub2 FW version =       0102 [Need upgrade to       0103]\n",
                             "MCU     FW version =       1.20 [Need upgrade to       1.21]\n",
                             "DpHub   FW version =   1.02.003 [Need upgrade to   1.02.004]\n",
                             "Audio   FW version =      1.0.5 [Need upgrade to      1.0.6]\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    const auto journal = JournalTexts(from);
    EXPECT_GE(Find(journal, "Zentor_FwUpdate: exit code=0x0001"), 0);
    // Found through SetupDi and the adapter list, as on a PC with the dock: the log is the dock's.
    const auto log = LogMessages(pkg / "debug.log");
    EXPECT_GE(Find(log, "Titan Ridge found"), 0);
    EXPECT_EQ(Find(log, "Dock connection check fail"), -1);
}

TEST_F(WineUpdate, UpdatesEveryComponentWithTheDevicesSwitchedAndThePowerSettingsPutBack) {
    const size_t from = Journal().size();
    const RunResult r = Run({"/u", "/s"});
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    EXPECT_TRUE(r.journalled);
    const auto journal = JournalTexts(from);
    for (const char* done : {"audio programmed to 1.0.6", "DP hub programmed to 1.02.004",
                             "USB hubs programmed to 0103 and 0103", "Thunderbolt NVM programmed to 44.00",
                             "MCU programmed to 1.21"})
        EXPECT_GE(Find(journal, done), 0) << done;

    // The LAN adapter off for the steps, on at the end; the Thunderbolt USB controller off around the
    // Thunderbolt step only.
    const int lanOff = Find(journal, "Zentor_FwUpdate: device disabled: " + kLan);
    const int xhciOff = Find(journal, "Zentor_FwUpdate: device disabled: " + kXhci);
    const int tbt = Find(journal, "DeviceFWUTool.exe: Thunderbolt NVM programmed");
    const int xhciOn = Find(journal, "Zentor_FwUpdate: device enabled: " + kXhci);
    ASSERT_GE(lanOff, 0);
    EXPECT_LT(lanOff, Find(journal, "audio programmed"));
    EXPECT_LT(xhciOff, tbt);
    EXPECT_LT(tbt, xhciOn);
    EXPECT_GE(Find(journal, "Zentor_FwUpdate: device enabled: " + kLan, Find(journal, "MCU programmed")), 0);
    EXPECT_TRUE(DeviceEnabled(kLan));
    EXPECT_TRUE(DeviceEnabled(kXhci));

    // USB selective suspend off for the update, back afterwards.
    const int acOff = Find(journal, kSuspend + " AC=0");
    const int dcOff = Find(journal, kSuspend + " DC=0");
    ASSERT_GE(acOff, 0);
    ASSERT_GE(dcOff, 0);
    EXPECT_LT(dcOff, Find(journal, "audio programmed"));
    EXPECT_GT(Find(journal, kSuspend + " AC=1", dcOff), Find(journal, "MCU programmed"));
    EXPECT_GT(Find(journal, kSuspend + " DC=1", dcOff), Find(journal, "MCU programmed"));
    EXPECT_GE(Find(journal, "Enable=False"), 0);
    EXPECT_GT(Find(journal, "Enable=True"), Find(journal, "MCU programmed"));
    EXPECT_EQ(Count(journal, "Zentor_FwUpdate: exit code=0x0000"), 1);

    // The records are gone, and the next check finds nothing to do.
    EXPECT_EQ(ReadFile(pc / "registry.ini").find("PWRUSB"), std::string::npos);
    EXPECT_EQ(ReadFile(pc / "registry.ini").find("DEVICES"), std::string::npos);
    const RunResult check = Run({"1", "/s"});
    EXPECT_EQ(check.exitCode, 0u) << check.out << check.err;
}

TEST_F(WineUpdate, AKillDuringTheThunderboltStepIsPutRightByTheNextServiceCheck) {
    const std::string machineBefore = ReadFile(pc / "machine.ini");
    DockSet({"TbtProgram.Time=400"});
    const RunResult killed = RunKilledAt("device disabled: " + kXhci, {"/u", "/s"});
    EXPECT_FALSE(killed.journalled);
    // What the killed run left: the controller and the adapter off, suspend off, and its records.
    EXPECT_FALSE(DeviceEnabled(kXhci));
    EXPECT_FALSE(DeviceEnabled(kLan));
    EXPECT_NE(ReadFile(pc / "machine.ini").find(".AC=0\r\n"), std::string::npos);
    const std::string registry = ReadFile(pc / "registry.ini");
    EXPECT_NE(registry.find("PWRUSB"), std::string::npos) << registry;
    EXPECT_NE(registry.find("DEVICES"), std::string::npos) << registry;

    const size_t from = Journal().size();
    const RunResult check = Run({"1", "/s"});
    EXPECT_TRUE(check.journalled);
    const auto journal = JournalTexts(from);
    // Put back before the dock is looked for, which a switched-off controller could hide.
    EXPECT_LT(Find(journal, "device enabled: " + kXhci), Find(journal, "HUBIspTool"));
    EXPECT_TRUE(DeviceEnabled(kXhci));
    EXPECT_TRUE(DeviceEnabled(kLan));
    EXPECT_NE(ReadFile(pc / "machine.ini").find(".AC=1\r\n"), std::string::npos);
    EXPECT_NE(ReadFile(pc / "machine.ini").find("CurrentUserPolicy=Undefined"), std::string::npos);
    EXPECT_EQ(ReadFile(pc / "registry.ini").find("PWRUSB"), std::string::npos);
    EXPECT_EQ(ReadFile(pc / "registry.ini").find("DEVICES"), std::string::npos);
}

} // namespace
