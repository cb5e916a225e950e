// The host's Thunderbolt software: which driver model it runs and the controller's power-management ID.
#include "dock_scenario.h"

using namespace scenario;

namespace {

// An empty fixture: every test here uses DockScenario's setup and helpers unchanged, under the
// name TbtHost.
class TbtHost : public DockScenario {};

// The nhi service key as a registry.ini section header; each case appends its value lines after
// it, each ending in CR LF like the header.
const char* const kNhiKey = "[HKLM\\SYSTEM\\CurrentControlSet\\Services\\nhi]\r\n";
// A driver-store folder, so the full-path case shows that only the file name at the end of
// ImagePath decides, not the folder before it.
const char* const kDriverStore = "\\SystemRoot\\System32\\DriverStore\\FileRepository\\tbt.inf_amd64_5e2a\\";

// DCH is found only when ImagePath ends in exactly "TbtBusDrv.sys": the lower-case, other-driver,
// overlong and missing-value cases all count as no DCH. Only an absent or unopenable service key
// also logs the missing SDK.
TEST_F(TbtHost, TheDchDriverIsKnownByTheExactNameOfTheBusDriverImage) {
    struct Case {
        const char* name;
        std::string registry; // registry.ini of the PC; empty: no such file
        const char* fault;    // machine.ini [Faults] key, or nothing
        // Expected "DCH driver found" in the log. It also decides which folder's
        // EnumUpdatableDevices.log must exist.
        bool dch;
        // Expected single "Thunderbolt SDK is not found" line. An opened key without a usable
        // ImagePath does not produce it.
        bool sdkMissing;
    } cases[] = {
        {"driver store", std::string(kNhiKey) + "ImagePath=expand_sz:" + kDriverStore + "TbtBusDrv.sys\r\n",
         nullptr, true, false},
        {"bare name", std::string(kNhiKey) + "ImagePath=sz:TbtBusDrv.sys\r\n", nullptr, true, false},
        {"other case", std::string(kNhiKey) + "ImagePath=expand_sz:" + kDriverStore + "tbtbusdrv.sys\r\n",
         nullptr, false, false},
        {"other driver",
         std::string(kNhiKey) + "ImagePath=expand_sz:\\SystemRoot\\System32\\drivers\\nhi.sys\r\n", nullptr,
         false, false},
        {"too long to read",
         std::string(kNhiKey) + "ImagePath=expand_sz:\\SystemRoot\\" + std::string(280, 'x') +
             "\\TbtBusDrv.sys\r\n",
         nullptr, false, false},
        {"no image path", std::string(kNhiKey) + "Start=dword:0x00000003\r\n", nullptr, false, false},
        {"no service", "", nullptr, false, true},
        {"service key refused", std::string(kNhiKey) + "ImagePath=sz:TbtBusDrv.sys\r\n",
         "RegistryOpen_HKLM\\SYSTEM\\CurrentControlSet\\Services\\nhi", false, true},
        // A service key that refuses writing is still read: the program asks only to read it.
        {"service key read-only", std::string(kNhiKey) + "ImagePath=sz:TbtBusDrv.sys\r\n",
         "RegistryReadOnly_HKLM\\SYSTEM\\CurrentControlSet\\Services\\nhi", true, false},
    };
    // Each case first removes registry.ini, the Faults section and all three logs, so a leftover
    // from the case before cannot satisfy its checks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(pc / "registry.ini");
        if (!c.registry.empty())
            WriteFile(pc / "registry.ini", c.registry);
        // Without this, the "RegistryOpen" fault of one case would still refuse the key in the
        // read-only case after it.
        RemoveMachineSection("Faults");
        if (c.fault)
            SetMachine("Faults", c.fault, "fail");
        fs::remove(pkg / "debug.log");
        fs::remove(pkg / "TBT" / "EnumUpdatableDevices.log");
        fs::remove(pkg / "TBT" / "TBT_WHL" / "EnumUpdatableDevices.log");

        // Every case expects exit code 1 and NVM version 43.00 from "/v": the driver model changes
        // only which tool folder runs, not the version shown.
        const RunResult r = Run({"/v"});
        EXPECT_EQ(r.exitCode, 1u);
        EXPECT_NE(r.out.find("Tbt NVM FW version =      43.00"), std::string::npos);
        const auto log = DebugLog();
        // Find gives -1 when the text is absent, so ">= 0" turns it into a found flag.
        EXPECT_EQ(Find(log, "DCH driver found") >= 0, c.dch);
        EXPECT_EQ(Count(log, "Thunderbolt SDK is not found\n"), c.sdkMissing ? 1 : 0);
        // The reader leaves its file in the folder whose tools it ran.
        EXPECT_EQ(fs::exists(pkg / "TBT" / "TBT_WHL" / "EnumUpdatableDevices.log"), c.dch);
        EXPECT_EQ(fs::exists(pkg / "TBT" / "EnumUpdatableDevices.log"), !c.dch);
    }
}

TEST_F(TbtHost, TheLastPresentMatchingPowerDeviceGivesTheControllerId) {
    const std::string laterId = "PCI\\VEN_8086&DEV_1137&SUBSYS_00008086&REV_02";
    SetMachine("PowerDevice.1", "Name", "Thunderbolt(TM) Controller - 15EF");
    SetMachine("PowerDevice.1", "HardwareID", "PCI\\VEN_8086&DEV_15EF&SUBSYS_00008086&REV_06");
    SetMachine("PowerDevice.2", "Name", "USB Root Hub (USB 3.0)");
    SetMachine("PowerDevice.2", "HardwareID", "USB\\ROOT_HUB30&VID_8086&PID_A36D&REV_0010");
    SetMachine("PowerDevice.3", "Name", "Thunderbolt(TM) Controller - 1137");
    SetMachine("PowerDevice.3", "HardwareID", laterId);
    SetMachine("PowerDevice.4", "Name", "Thunderbolt(TM) Controller - 1138");
    SetMachine("PowerDevice.4", "HardwareID", "PCI\\VEN_8086&DEV_1138");
    SetMachine("PowerDevice.4", "Present", "0");
    SetMachine("PowerDevice.5", "Name",
               "thunderbolt(tm) controller - 1139"); // the name compares case-sensitively
    SetMachine("PowerDevice.5", "HardwareID", "PCI\\VEN_8086&DEV_1139");

    // The controller's ID is looked up at the start of every update, also one with nothing to do.
    const RunResult r = Run({"/update2", "/s"});
    EXPECT_EQ(r.exitCode, 0u);
    const auto log = UpdateLog();
    // Only the name and ID lines are kept, so the vector comparison checks both the count and the
    // order of the matches.
    std::vector<std::string> found;
    for (const std::string& line : log)
        if (line.find(" Device name: ") != std::string::npos || line.find(" HW ID: ") != std::string::npos)
            found.push_back(line);
    const std::vector<std::string> expected = {
        "0 Device name: Thunderbolt(TM) Controller - 15EF\n",
        "0 HW ID: PCI\\VEN_8086&DEV_15EF&SUBSYS_00008086&REV_06\n",
        "2 Device name: Thunderbolt(TM) Controller - 1137\n",
        "2 HW ID: " + laterId + "\n",
    };
    EXPECT_EQ(found, expected);
    // The lookup lines come after "Disable RTD3" in the update log.
    EXPECT_GT(Find(log, "0 Device name: "), Find(log, "Disable RTD3"));
    // The runtime power script is written for the controller that was found last.
    const std::string script = ReadFile(pc / "drive_c" / "Windows" / "Temp" / "GetRTD3Tbt3.ps1");
    EXPECT_NE(script.find("InstanceName.Contains(\"" + laterId + "\")"), std::string::npos) << script;
}

// When the power database cannot be opened, the error still reaches the console under "/s" and the
// run still exits with 0. No device is logged, and RTD3 is left alone.
TEST_F(TbtHost, AnUnreadablePowerDatabaseIsReportedOnTheConsoleEvenWhenSilent) {
    SetMachine("PowerDevice.1", "Name", "Thunderbolt(TM) Controller - 15EF");
    SetMachine("PowerDevice.1", "HardwareID", "PCI\\VEN_8086&DEV_15EF&SUBSYS_00008086&REV_06");
    SetMachine("Faults", "DevicePowerOpen", "fail");
    const RunResult r = Run({"/update2", "/s"});
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(r.out, "\nERROR: The device database failed to initialize.\n");
    EXPECT_EQ(Find(UpdateLog(), " Device name: "), -1);
    // Without the controller's ID the scripts' filter would switch every device of the PC.
    EXPECT_GE(Find(UpdateLog(), "No Thunderbolt controller hardware ID, RTD3 not switched"), 0);
    // None of the three RTD3 scripts is written to the Windows temp folder.
    for (const char* name : {"GetRTD3Tbt3.ps1", "DisRTD3Tbt3.ps1", "EnRTD3Tbt3.ps1"})
        EXPECT_FALSE(fs::exists(pc / "drive_c" / "Windows" / "Temp" / name)) << name;
    // No "Enable=" line in the journal means no device's RTD3 setting was switched.
    EXPECT_EQ(Find(Journal(), "Enable="), -1);
}

} // namespace
