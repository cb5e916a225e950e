// The platform services whose state lives in the simulated PC: device nodes and power settings in
// machine.ini, the registry in registry.ini, the restart request and the file error texts.
#include "platform/devices.h"
#include "platform/files.h"
#include "platform/power.h"
#include "platform/profile_text.h"
#include "platform/registry.h"
#include "platform/restart.h"
#include "platform/text.h"
#include "temp_sim_root.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plat::Hive;
using plat::RegKey;

// Each test gets its own TempSimRoot, and the helpers read and write the simulated PC's
// machine.ini, registry.ini and journal.log. A missing file reads as "<missing>" so it cannot pass
// for an expected empty text.
class PlatformStateBase : public ::testing::Test {
  protected:
    std::string MachinePath() const { return sim.Root() + "/machine.ini"; }
    std::string RegistryPath() const { return sim.Root() + "/registry.ini"; }
    void WriteMachine(std::string_view text) const { TempSimRoot::WriteFile(MachinePath(), text); }
    std::string Machine() const { return TempSimRoot::ReadFile(MachinePath()).value_or("<missing>"); }
    std::string Registry() const { return TempSimRoot::ReadFile(RegistryPath()).value_or("<missing>"); }

    // The journal's texts without their time stamps and program names.
    std::vector<std::string> Journal() const {
        std::vector<std::string> texts;
        const std::string log = TempSimRoot::ReadFile(sim.Root() + "/journal.log").value_or("");
        // Only lines ended by a newline are taken. Each is cut after its first ": ", so texts that
        // hold ": " themselves, such as "device disabled: ...", stay whole, and a line without one
        // is kept as it is.
        size_t pos = 0;
        for (size_t end; (end = log.find('\n', pos)) != std::string::npos; pos = end + 1) {
            const std::string line = log.substr(pos, end - pos);
            const size_t colon = line.find(": ");
            texts.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
        }
        return texts;
    }

    TempSimRoot sim;
};

// ---------------------------------------------------------------------------------------------
// Device nodes

const char* const kLanId = "USB\\VID_2F7A&PID_3082\\3C52826A910F";
const char* const kXhciId = "PCI\\VEN_8086&DEV_15F0&SUBSYS_00008086&REV_06\\7&3A9C1D52&0&00000200E0";

// Two devices and an adapter: Device.1 carries Enabled=1 and Device.2 has no Enabled key at all,
// which the disable test relies on.
const std::string kDevices = std::string("; devices of the PC\r\n") +
                             "[Device.1]\r\n"
                             "Enumerator=USB\r\n"
                             "HardwareID=USB\\VID_2F7A&PID_3082&REV_3000\r\n"
                             "InstanceID=" +
                             kLanId +
                             "\r\n"
                             "Enabled=1\r\n"
                             "Owner=dock\r\n"
                             "\r\n"
                             "[Device.2]\r\n"
                             "Enumerator=PCI\r\n"
                             "HardwareID=PCI\\VEN_8086&DEV_15F0&SUBSYS_00008086&REV_06\r\n"
                             "InstanceID=" +
                             kXhciId +
                             "\r\n"
                             "Description=USB 3.10 eXtensible Host Controller\r\n"
                             "\r\n"
                             "[Adapter.1]\r\n"
                             "Address=3C-52-82-6A-91-0F\r\n";

class PlatformStateDevNode : public PlatformStateBase {
  protected:
    void SetUp() override { WriteMachine(kDevices); }

    // Locating must succeed here; a failure is reported against the ID, and the node is returned
    // as the call left it.
    plat::DevNode Located(const std::string& id) const {
        plat::DevNode node;
        EXPECT_EQ(plat::LocateDevNode(plat::Widen(id), node), plat::kCrSuccess) << id;
        return node;
    }
};

TEST_F(PlatformStateDevNode, LocatesTheRootAndPresentDevicesOnly) {
    struct Case {
        std::string faults; // the [Faults] keys
        std::string id;
        uint32_t result;
        std::string located; // the node's instance ID on success
    };
    // An empty ID locates the root, whose instance ID is empty. A lower-case ID is found, but the
    // node carries the spelling from machine.ini, and a prefix of an instance ID is no match. Each
    // fault fails only its own kind of lookup: LocateRoot for the empty ID with kCrFailure, and
    // LocateDevNode for the others with kCrNoSuchDevnode.
    const Case cases[] = {
        {"", "", plat::kCrSuccess, ""},
        {"", kLanId, plat::kCrSuccess, kLanId},
        {"", plat::Narrow(plat::AsciiLower(plat::Widen(kXhciId))), plat::kCrSuccess, kXhciId},
        {"", "USB\\VID_2F7A&PID_3082", plat::kCrNoSuchDevnode, ""},
        {"", "USB\\VID_046D&PID_C077\\5&3A0B6C21&0&3", plat::kCrNoSuchDevnode, ""},
        {"LocateRoot=fail", "", plat::kCrFailure, ""},
        {"LocateRoot=fail", kLanId, plat::kCrSuccess, kLanId},
        {"LocateDevNode=fail", kLanId, plat::kCrNoSuchDevnode, ""},
        {"LocateDevNode=fail", "", plat::kCrSuccess, ""},
    };
    for (const auto& c : cases) {
        // The [Faults] section is rewritten for every case; an empty faults string leaves the
        // section with no keys.
        WriteMachine(kDevices + "[Faults]\r\n" + c.faults + "\r\n");
        // The node starts out stale, so the checks show that a failed locate clears the instance
        // ID instead of leaving the old one.
        plat::DevNode node{L"stale"};
        EXPECT_EQ(plat::LocateDevNode(plat::Widen(c.id), node), c.result) << c.faults << " " << c.id;
        EXPECT_EQ(plat::Narrow(node.instanceId), c.located) << c.faults << " " << c.id;
    }
}

TEST_F(PlatformStateDevNode, DisableAndEnableChangeOnlyTheDevicesEnabledKey) {
    // Located by another spelling: the change goes to the device as machine.ini names it.
    const plat::DevNode xhci = Located(plat::Narrow(plat::AsciiLower(plat::Widen(kXhciId))));
    const plat::DevNode lan = Located(kLanId);

    // Disabling Device.1 flips its key to 0, while Device.2, which had none, gets Enabled=0
    // inserted after its last key; everything else in the file stays byte for byte the same.
    ASSERT_EQ(plat::DisableDevNode(xhci), plat::kCrSuccess);
    ASSERT_EQ(plat::DisableDevNode(lan), plat::kCrSuccess);
    std::string expected = kDevices;
    expected.replace(expected.find("Enabled=1"), 9, "Enabled=0");
    const std::string description = "Description=USB 3.10 eXtensible Host Controller\r\n";
    expected.insert(expected.find(description) + description.size(), "Enabled=0\r\n");
    EXPECT_EQ(Machine(), expected);

    // A disabled device is still present.
    EXPECT_EQ(plat::DeviceSet::OpenPresent(L"USB").Count(), 1u);

    // Enabling writes the key back to 1 in place rather than removing it.
    ASSERT_EQ(plat::EnableDevNode(lan), plat::kCrSuccess);
    expected.replace(expected.find("Enabled=0"), 9, "Enabled=1");
    EXPECT_EQ(Machine(), expected);

    // One journal entry per successful switch, in call order, with the instance ID spelled as
    // machine.ini has it.
    EXPECT_EQ(Journal(), (std::vector<std::string>{std::string("device disabled: ") + kXhciId,
                                                   std::string("device disabled: ") + kLanId,
                                                   std::string("device enabled: ") + kLanId}));
}

TEST_F(PlatformStateDevNode, FailedSwitchingLeavesTheDeviceAlone) {
    struct Case {
        const char* fault;
        bool enable;
    };
    for (const Case c : {Case{"DisableDevNode", false}, Case{"EnableDevNode", true}}) {
        // Each fault name fails its own call with kCrFailure and leaves machine.ini, faults
        // section included, exactly as written.
        const std::string machine = kDevices + "[Faults]\r\n" + c.fault + "=fail\r\n";
        WriteMachine(machine);
        const plat::DevNode lan = Located(kLanId);
        EXPECT_EQ(c.enable ? plat::EnableDevNode(lan) : plat::DisableDevNode(lan), plat::kCrFailure)
            << c.fault;
        EXPECT_EQ(Machine(), machine) << c.fault;
    }
    // The root of the tree cannot be switched.
    WriteMachine(kDevices);
    // A default DevNode, with an empty instance ID, stands for the root here.
    EXPECT_EQ(plat::DisableDevNode(plat::DevNode{}), plat::kCrFailure);
    EXPECT_EQ(Machine(), kDevices);
    // Failed switches write nothing to the journal.
    EXPECT_TRUE(Journal().empty());
}

TEST_F(PlatformStateDevNode, AVetoedDisableLeavesTheDeviceOnAndSaysSo) {
    // The veto returns its own code rather than kCrFailure, leaves the device enabled in
    // machine.ini and is journalled as a veto.
    constexpr uint32_t kCrRemoveVetoed = 0x17;
    const std::string machine = kDevices + "[Faults]\r\nDisableDevNode=veto\r\n";
    WriteMachine(machine);
    const plat::DevNode lan = Located(kLanId);
    EXPECT_EQ(plat::DisableDevNode(lan), kCrRemoveVetoed);
    EXPECT_EQ(Machine(), machine);
    // Only a disable is vetoed.
    EXPECT_EQ(plat::EnableDevNode(lan), plat::kCrSuccess);
    EXPECT_EQ(Journal(), (std::vector<std::string>{std::string("device disable vetoed: ") + kLanId,
                                                   std::string("device enabled: ") + kLanId}));
}

TEST_F(PlatformStateDevNode, DeviceTakenAwayAfterLocatingIsNoLongerFound) {
    const plat::DevNode lan = Located(kLanId);
    // Keeping the text from [Device.2] on drops the comment line and Device.1, so the node located
    // before is found by neither call, and nothing is written.
    const std::string withoutLan = kDevices.substr(kDevices.find("[Device.2]"));
    WriteMachine(withoutLan);
    EXPECT_EQ(plat::DisableDevNode(lan), plat::kCrNoSuchDevnode);
    EXPECT_EQ(plat::ReenumerateDevNode(lan), plat::kCrNoSuchDevnode);
    EXPECT_EQ(Machine(), withoutLan);
}

TEST_F(PlatformStateDevNode, ReenumerationIsJournalledUnlessItFails) {
    // The empty ID gives the root, which can be re-enumerated; a failed re-enumeration leaves no
    // journal entry, so only the first call shows.
    const plat::DevNode root = Located("");
    EXPECT_EQ(plat::ReenumerateDevNode(root), plat::kCrSuccess);
    WriteMachine(kDevices + "[Faults]\r\nReenumerate=fail\r\n");
    EXPECT_EQ(plat::ReenumerateDevNode(root), plat::kCrFailure);
    EXPECT_EQ(Journal(), std::vector<std::string>{"device tree re-enumerated"});
}

TEST_F(PlatformStateDevNode, KeepsTheEncodingOfMachineIni) {
    std::string utf16 = "\xFF\xFE";
    // Builds the file as UTF-16LE behind the FF FE mark, with the low byte of each code unit
    // before its high byte.
    for (char16_t unit : plat::ToUtf16(plat::Widen(kDevices))) {
        utf16 += static_cast<char>(unit & 0xFF);
        utf16 += static_cast<char>(unit >> 8);
    }
    WriteMachine(utf16);
    ASSERT_EQ(plat::DisableDevNode(Located(kLanId)), plat::kCrSuccess);
    const std::string bytes = Machine();
    // The rewritten file keeps the mark and the wide encoding; decoded, it shows the disable and
    // the other device's values unchanged.
    ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    const std::wstring text = plat::DecodeProfileBytes(bytes);
    EXPECT_EQ(plat::ProfileLookup(text, L"Device.1", L"Enabled"), L"0");
    EXPECT_EQ(plat::ProfileLookup(text, L"Device.2", L"Description"), L"USB 3.10 eXtensible Host Controller");
}

// ---------------------------------------------------------------------------------------------
// Registry

const std::wstring kBackupParent = L"SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE";
const std::wstring kBackup = kBackupParent + L"\\PWRUSB";
const std::wstring kNhi = L"SYSTEM\\CurrentControlSet\\Services\\nhi";

using PlatformStateRegistry = PlatformStateBase;

TEST_F(PlatformStateRegistry, CreatedKeyHoldsTypedValuesInItsSection) {
    // Create also makes every missing key above the target, but only the target key itself is
    // journalled as created.
    RegKey key = RegKey::Create(Hive::CurrentUser, kBackup);
    ASSERT_TRUE(key.IsOpen());
    // A DWORD is stored as dword:0x and eight lowercase hex digits, so 7 then 1 ends as 0x00000001
    // and 0xFFFFFFFF as 0xffffffff; the journal shows it in decimal instead.
    EXPECT_TRUE(key.WriteDword(L"ACPowerIndex", 7));
    EXPECT_TRUE(key.WriteDword(L"DCPowerIndex", 0xFFFFFFFFu));
    // String values keep their leading and trailing blanks in the file after sz:, and the journal
    // quotes them.
    EXPECT_TRUE(key.WriteString(L"defaultExecutionPolicy", L" Remote Signed "));
    // Value names match without regard to case: this replaces ACPowerIndex in place, the file
    // keeps the first spelling, and the journal shows the name as given.
    EXPECT_TRUE(key.WriteDword(L"acpowerindex", 1));                  // replaces, keeping the name's spelling
    // Creating an existing key opens it and writes nothing, so no second "key created" entry
    // appears.
    EXPECT_TRUE(RegKey::Create(Hive::CurrentUser, kBackup).IsOpen()); // exists: no change

    // The keys above it are made too, each with a section of its own, as the registry keeps them.
    EXPECT_EQ(Registry(), "[HKCU\\SOFTWARE]\r\n"
                          "[HKCU\\SOFTWARE\\Brenmar]\r\n"
                          "[HKCU\\SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE]\r\n"
                          "[HKCU\\SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE\\PWRUSB]\r\n"
                          "ACPowerIndex=dword:0x00000001\r\n"
                          "DCPowerIndex=dword:0xffffffff\r\n"
                          "defaultExecutionPolicy=sz: Remote Signed \r\n");

    // Both the key path and the value names are looked up without regard to case.
    const RegKey reopened = RegKey::Open(Hive::CurrentUser, L"software\\brenmar\\ty-dock-fwupdate\\pwrusb");
    ASSERT_TRUE(reopened.IsOpen());
    EXPECT_EQ(reopened.ReadDword(L"ACPOWERINDEX"), 1u);
    EXPECT_EQ(reopened.ReadDword(L"DCPowerIndex"), 0xFFFFFFFFu);
    EXPECT_EQ(reopened.ReadString(L"defaultExecutionPolicy", 64), L" Remote Signed ");
    // Each read takes its own type only.
    EXPECT_EQ(reopened.ReadString(L"ACPowerIndex", 64), std::nullopt);
    EXPECT_EQ(reopened.ReadDword(L"defaultExecutionPolicy"), std::nullopt);
    EXPECT_EQ(reopened.ReadDword(L"Missing"), std::nullopt);

    const std::string path = "HKCU\\SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE\\PWRUSB";
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{
                  "registry key created: " + path,
                  "registry value written: " + path + "\\ACPowerIndex=7",
                  "registry value written: " + path + "\\DCPowerIndex=4294967295",
                  "registry value written: " + path + "\\defaultExecutionPolicy=\" Remote Signed \"",
                  "registry value written: " + path + "\\acpowerindex=1",
              }));
}

TEST_F(PlatformStateRegistry, KeysExistThroughTheirSectionsOrTheSectionsBelowThem) {
    // A hand-written file with LF line ends, blanks around the equals sign, a DWORD without 0x or
    // padding, and a section for the deepest key only.
    TempSimRoot::WriteFile(RegistryPath(),
                           "; written by hand\n"
                           "[HKLM\\SYSTEM\\CurrentControlSet\\Services\\nhi]\n"
                           "ImagePath = expand_sz:\\SystemRoot\\System32\\drivers\\TbtBusDrv.sys\n"
                           "Start=dword:3\n");
    struct Case {
        Hive hive;
        std::wstring path;
        bool exists;
    };
    // The keys above nhi exist only through its section. A name that is merely a prefix, a key
    // below with no section, and the same path in the other hive do not exist.
    const Case cases[] = {
        {Hive::LocalMachine, kNhi, true},
        {Hive::LocalMachine, L"system\\currentcontrolset\\services\\NHI", true},
        {Hive::LocalMachine, L"SYSTEM\\CurrentControlSet", true},
        {Hive::LocalMachine, L"SYSTEM\\CurrentControlSet\\Services\\nh", false},
        {Hive::LocalMachine, kNhi + L"\\Enum", false},
        {Hive::CurrentUser, kNhi, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegKey::Open(c.hive, c.path).IsOpen(), c.exists) << plat::Narrow(c.path);

    const RegKey nhi = RegKey::Open(Hive::LocalMachine, kNhi);
    const std::wstring image = L"\\SystemRoot\\System32\\drivers\\TbtBusDrv.sys";
    // The second argument limits the length: the image path has 42 characters, so a limit of 42
    // reads it and 41 does not.
    EXPECT_EQ(nhi.ReadString(L"ImagePath", 256), image);
    EXPECT_EQ(nhi.ReadString(L"ImagePath", image.size()), image);
    EXPECT_EQ(nhi.ReadString(L"ImagePath", image.size() - 1), std::nullopt); // does not fit
    EXPECT_EQ(nhi.ReadDword(L"Start"), 3u);
    // SYSTEM opens through the sections below it but holds no values of its own.
    EXPECT_EQ(RegKey::Open(Hive::LocalMachine, L"SYSTEM").ReadDword(L"Start"), std::nullopt);
}

TEST_F(PlatformStateRegistry, DeletingAKeyTakesTheKeysBelowItAndNothingElse) {
    const std::string kept = "[HKCU\\SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE\\PWRUSB2]\r\n"
                             "A=dword:0x00000001\r\n"
                             "[HKLM\\SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE\\PWRUSB]\r\n";
    // The file holds the key, a key below it, and two neighbours that must survive: a name that
    // only begins alike and the same path in HKLM.
    TempSimRoot::WriteFile(RegistryPath(), "[HKCU\\SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE\\PWRUSB]\r\n"
                                           "ACPowerIndex=dword:0x00000001\r\n"
                                           "[HKCU\\SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE\\PWRUSB\\Sub]\r\n"
                                           "B=sz:x\r\n" +
                                               kept);
    RegKey opened = RegKey::Open(Hive::CurrentUser, kBackup);
    ASSERT_TRUE(opened.IsOpen());

    // The name is matched without regard to case, and the key's section goes together with every
    // section below it; the journal names the key as it was passed.
    EXPECT_TRUE(plat::DeleteRegKey(Hive::CurrentUser, kBackupParent, L"pwrusb"));
    EXPECT_EQ(Registry(), kept);
    // Deleting again finds nothing and fails.
    EXPECT_FALSE(plat::DeleteRegKey(Hive::CurrentUser, kBackupParent, L"PWRUSB"));
    EXPECT_FALSE(RegKey::Open(Hive::CurrentUser, kBackup).IsOpen());
    // The parent has no section of its own and still opens, kept in existence by the PWRUSB2
    // section.
    EXPECT_TRUE(RegKey::Open(Hive::CurrentUser, kBackupParent).IsOpen()); // through PWRUSB2

    // A key deleted under an open handle takes no more values, and is not brought back.
    EXPECT_FALSE(opened.WriteDword(L"ACPowerIndex", 0));
    EXPECT_EQ(Registry(), kept);
    EXPECT_EQ(Journal(), std::vector<std::string>{
                             "registry key deleted: HKCU\\SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE\\pwrusb"});
}

TEST_F(PlatformStateRegistry, AnEmptyKeyIsDeletedOnlyWhileNothingIsInIt) {
    const std::wstring parent = L"SOFTWARE\\Brenmar";
    const std::wstring key = L"TY-DOCK-FWUPDATE";
    struct Case {
        const char* name;
        std::string registry;
        bool deleted;
    } cases[] = {
        {"empty", "[HKCU\\SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE]\r\n; a comment\r\n", true},
        {"a value", "[HKCU\\SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE]\r\nOther=sz:x\r\n", false},
        {"a key below",
         "[HKCU\\SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE]\r\n[HKCU\\SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE\\X]\r\n",
         false},
        {"only a key below", "[HKCU\\SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE\\X]\r\n", false},
        {"missing", "[HKCU\\SOFTWARE\\Brenmar]\r\n", false},
    };
    // Only a comment under the key counts as empty. A value or a section below it keeps the key,
    // and a key that exists only through a section below it, or not at all, is not deleted either.
    // The parent survives every case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempSimRoot::WriteFile(RegistryPath(), "[HKCU\\SOFTWARE\\Brenmar]\r\n" + c.registry);
        EXPECT_EQ(plat::DeleteRegKeyIfEmpty(Hive::CurrentUser, parent, key), c.deleted);
        // The key opens afterwards exactly when it was not deleted and was there to begin with.
        EXPECT_EQ(RegKey::Open(Hive::CurrentUser, parent + L"\\" + key).IsOpen(),
                  !c.deleted && std::string(c.name) != "missing");
        EXPECT_TRUE(RegKey::Open(Hive::CurrentUser, parent).IsOpen());
    }
}

TEST_F(PlatformStateRegistry, AKeyOpenedForReadingTakesNoWrites) {
    TempSimRoot::WriteFile(RegistryPath(),
                           "[HKLM\\SYSTEM\\CurrentControlSet\\Services\\nhi]\r\nStart=dword:3\r\n");
    // Opened for reading only, the key reads but refuses both kinds of write, and the stored value
    // stays 3.
    RegKey read = RegKey::Open(Hive::LocalMachine, kNhi, plat::KeyAccess::Read);
    ASSERT_TRUE(read.IsOpen());
    EXPECT_EQ(read.ReadDword(L"Start"), 3u);
    EXPECT_FALSE(read.WriteDword(L"Start", 4));
    EXPECT_FALSE(read.WriteString(L"ImagePath", L"x"));
    EXPECT_EQ(RegKey::Open(Hive::LocalMachine, kNhi).ReadDword(L"Start"), 3u);

    // A key that only lets itself be read: opened for more, it refuses.
    WriteMachine("[Faults]\r\nRegistryReadOnly_HKLM\\SYSTEM\\CurrentControlSet\\Services\\nhi=fail\r\n");
    // The RegistryReadOnly_ fault names a hive and a key path; it makes an open with default
    // access fail while a read-only open still works.
    EXPECT_FALSE(RegKey::Open(Hive::LocalMachine, kNhi).IsOpen());
    EXPECT_TRUE(RegKey::Open(Hive::LocalMachine, kNhi, plat::KeyAccess::Read).IsOpen());
}

TEST_F(PlatformStateRegistry, RequestedFaultsFailTheirCallsWithoutChanges) {
    const std::string registry = "[HKLM\\SYSTEM\\CurrentControlSet\\Services\\nhi]\r\n"
                                 "[HKCU\\SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE\\PWRUSB]\r\n";
    TempSimRoot::WriteFile(RegistryPath(), registry);
    // Each fault fails its own kind of call. The RegistryOpen_ key spells NHI in capitals and
    // still matches kNhi, so the path is compared without regard to case. Opening the backup key
    // is not affected by these faults.
    WriteMachine("[Faults]\r\n"
                 "RegistryCreate=fail\r\n"
                 "RegistryWrite=fail\r\n"
                 "RegistryDelete=fail\r\n"
                 "RegistryOpen_HKLM\\SYSTEM\\CurrentControlSet\\Services\\NHI=fail\r\n");

    EXPECT_FALSE(RegKey::Open(Hive::LocalMachine, kNhi).IsOpen());
    RegKey backup = RegKey::Open(Hive::CurrentUser, kBackup);
    ASSERT_TRUE(backup.IsOpen());
    EXPECT_FALSE(backup.WriteDword(L"ACPowerIndex", 1));
    EXPECT_FALSE(backup.WriteString(L"defaultExecutionPolicy", L"Bypass"));
    EXPECT_FALSE(RegKey::Create(Hive::CurrentUser, L"SOFTWARE\\Other").IsOpen());
    EXPECT_FALSE(plat::DeleteRegKey(Hive::CurrentUser, kBackupParent, L"PWRUSB"));
    // No failed call left a change or a journal entry behind.
    EXPECT_EQ(Registry(), registry);
    EXPECT_TRUE(Journal().empty());
}

// ---------------------------------------------------------------------------------------------
// Power manager

const std::wstring kUsbSubgroup = L"{2a737441-1930-4402-8d77-b2bebba308a3}";
const std::wstring kSuspend = L"{48e6b7a6-50f5-4782-a5d4-53bb8f07e226}";
const std::wstring kBalanced = L"{381b4222-f694-41f0-9685-ff5bb260df2e}";

using PlatformStatePower = PlatformStateBase;

TEST_F(PlatformStatePower, ListsThePresentPowerDevicesInOrder) {
    // PowerDevice.2 is marked absent and is skipped. PowerDevice.1 has no Present key and is
    // listed, so a missing key counts as present. The order follows the section numbers.
    const std::string devices =
        "[PowerDevice.1]\r\nName=Thunderbolt(TM) Controller - 15EF\r\n"
        "HardwareID=PCI\\VEN_8086&DEV_15EF\r\nEnable=1\r\n"
        "[PowerDevice.2]\r\nName=Gone\r\nHardwareID=X\r\nPresent=0\r\n"
        "[PowerDevice.3]\r\nName=USB Root Hub\r\nHardwareID=USB\\ROOT_HUB30\r\nPresent=1\r\n";
    WriteMachine(devices);
    std::vector<plat::PowerDevice> found;
    ASSERT_TRUE(plat::EnumPowerDevices(found));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, L"Thunderbolt(TM) Controller - 15EF");
    EXPECT_EQ(found[0].hardwareId, L"PCI\\VEN_8086&DEV_15EF");
    EXPECT_EQ(found[1].hardwareId, L"USB\\ROOT_HUB30");

    // With the DevicePowerOpen fault the list cannot be read at all.
    WriteMachine(devices + "[Faults]\r\nDevicePowerOpen=fail\r\n");
    EXPECT_FALSE(plat::EnumPowerDevices(found));
}

TEST_F(PlatformStatePower, ActiveSchemeDefaultsToBalanced) {
    std::wstring scheme;
    // With no ActiveScheme in machine.ini the active scheme is kBalanced, and a stored one is
    // returned as written.
    ASSERT_TRUE(plat::GetActivePowerScheme(scheme));
    EXPECT_EQ(scheme, kBalanced);
    WriteMachine("[Power]\r\nActiveScheme={8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c}\r\n");
    ASSERT_TRUE(plat::GetActivePowerScheme(scheme));
    EXPECT_EQ(scheme, L"{8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c}");
    WriteMachine("[Faults]\r\nPowerGetActiveScheme=fail\r\n");
    EXPECT_FALSE(plat::GetActivePowerScheme(scheme));
}

TEST_F(PlatformStatePower, WrittenValuesReadBackAndMissingOnesReadAsOne) {
    const std::string other = "[Device.1]\r\nInstanceID=X\r\n";
    // The [Power] key is subgroup.setting.AC or .DC and names no scheme, yet a read for kBalanced
    // finds it; 0x2 is read as 2, and a side with no key reads as 1.
    WriteMachine(other + "[Power]\r\n" + plat::Narrow(kUsbSubgroup + L"." + kSuspend) + ".DC=0x2\r\n");
    uint32_t value = 0;
    ASSERT_TRUE(plat::ReadPowerValue(kBalanced, kUsbSubgroup, kSuspend, true, value));
    EXPECT_EQ(value, 1u);
    ASSERT_TRUE(plat::ReadPowerValue(kBalanced, kUsbSubgroup, kSuspend, false, value));
    EXPECT_EQ(value, 2u);

    ASSERT_TRUE(plat::WritePowerValue(kBalanced, kUsbSubgroup, kSuspend, true, 0));
    ASSERT_TRUE(plat::ReadPowerValue(kBalanced, kUsbSubgroup, kSuspend, true, value));
    EXPECT_EQ(value, 0u);
    ASSERT_TRUE(plat::ReadPowerValue(kBalanced, kUsbSubgroup, kSuspend, false, value));
    EXPECT_EQ(value, 2u);
    // The section before [Power] stays first and unchanged after the write.
    EXPECT_EQ(Machine().substr(0, other.size()), other);
    EXPECT_EQ(Journal(),
              std::vector<std::string>{"power setting written: scheme " + plat::Narrow(kBalanced) + " " +
                                       plat::Narrow(kUsbSubgroup) + " " + plat::Narrow(kSuspend) + " AC=0"});
}

TEST_F(PlatformStatePower, EachFaultFailsItsOwnCallOnly) {
    struct Case {
        const char* fault;
        bool write;
        bool ac;
    };
    const Case cases[] = {
        {"PowerReadAC", false, true},
        {"PowerReadDC", false, false},
        {"PowerWriteAC", true, true},
        {"PowerWriteDC", true, false},
    };
    for (const auto& c : cases) {
        const std::string machine = std::string("[Faults]\r\n") + c.fault + "=fail\r\n";
        WriteMachine(machine);
        for (const bool ac : {true, false}) {
            uint32_t value = 5;
            const bool ok = c.write ? plat::WritePowerValue(kBalanced, kUsbSubgroup, kSuspend, ac, 0)
                                    : plat::ReadPowerValue(kBalanced, kUsbSubgroup, kSuspend, ac, value);
            // A read or write succeeds unless it is on the faulted side: with PowerWriteAC, the DC
            // write works and the AC one fails.
            EXPECT_EQ(ok, ac != c.ac) << c.fault << (ac ? " AC" : " DC");
        }
        if (c.write) { // only the other side's value went in
            EXPECT_EQ(plat::ProfileLookup(plat::Widen(Machine()), L"Power",
                                          kUsbSubgroup + L"." + kSuspend + (c.ac ? L".AC" : L".DC")),
                      std::nullopt)
                << c.fault;
        }
    }
}

TEST_F(PlatformStatePower, WrittenValuesTakeEffectOnlyWhenTheSchemeIsApplied) {
    const std::wstring key = kUsbSubgroup + L"." + kSuspend;
    // [Power] holds written values and [PowerInEffect] those in force; both start at 1 for each
    // side.
    WriteMachine("[Power]\r\n" + plat::Narrow(key) + ".AC=1\r\n" + plat::Narrow(key) + ".DC=1\r\n" +
                 "[PowerInEffect]\r\n" + plat::Narrow(key) + ".AC=1\r\n" + plat::Narrow(key) + ".DC=1\r\n");
    const auto inEffect = [&](const wchar_t* side) {
        return plat::ProfileLookup(plat::Widen(Machine()), L"PowerInEffect", key + side);
    };
    ASSERT_TRUE(plat::WritePowerValue(kBalanced, kUsbSubgroup, kSuspend, true, 0));
    ASSERT_TRUE(plat::WritePowerValue(kBalanced, kUsbSubgroup, kSuspend, false, 0));
    EXPECT_EQ(inEffect(L".AC"), L"1"); // written, not yet in effect
    EXPECT_EQ(inEffect(L".DC"), L"1");

    // Applying the scheme copies the written values into [PowerInEffect] and journals each setting
    // that changed after the applied line: two writes, one apply and two changes make five
    // entries.
    ASSERT_TRUE(plat::ApplyPowerScheme(kBalanced));
    EXPECT_EQ(inEffect(L".AC"), L"0");
    EXPECT_EQ(inEffect(L".DC"), L"0");
    const std::string setting = plat::Narrow(kUsbSubgroup) + " " + plat::Narrow(kSuspend);
    const auto journal = Journal();
    ASSERT_EQ(journal.size(), 5u);
    EXPECT_EQ(journal[2], "power scheme applied: " + plat::Narrow(kBalanced));
    EXPECT_EQ(journal[3], "power setting in effect: " + setting + " AC=0");
    EXPECT_EQ(journal[4], "power setting in effect: " + setting + " DC=0");

    // Applied again with nothing new: nothing changes in effect.
    ASSERT_TRUE(plat::ApplyPowerScheme(kBalanced));
    // Only the applied line is added, making six entries.
    EXPECT_EQ(Journal().size(), 6u);

    // A refused apply leaves the values in effect as they were.
    ASSERT_TRUE(plat::WritePowerValue(kBalanced, kUsbSubgroup, kSuspend, true, 1));
    WriteMachine(Machine() + "[Faults]\r\nPowerSetActiveScheme=fail\r\n");
    // The AC value written as 1 just before stays out of [PowerInEffect], which still shows 0.
    EXPECT_FALSE(plat::ApplyPowerScheme(kBalanced));
    EXPECT_EQ(inEffect(L".AC"), L"0");
}

TEST_F(PlatformStatePower, BatteryAsTheMachineDescribesIt) {
    using Kind = plat::BatteryState::Kind;
    struct Case {
        std::string machine;
        Kind kind;
        int percent;
        bool onMains;
    };
    // No [Battery] section or Present=0 means no battery, on mains. A present battery with no
    // Charge reads as 100 percent, and with no Mains key as on mains. A charge of 101, a
    // non-numeric charge or the Battery fault make the state unknown.
    const Case cases[] = {
        {"", Kind::None, 0, true}, // no section: a PC without a battery
        {"[Battery]\r\nPresent=0\r\nCharge=10\r\n", Kind::None, 0, true},
        {"[Battery]\r\nPresent=1\r\nCharge=18\r\nMains=1\r\n", Kind::Present, 18, true},
        {"[Battery]\r\nPresent=1\r\nCharge=0\r\nMains=0\r\n", Kind::Present, 0, false},
        {"[Battery]\r\nPresent=1\r\n", Kind::Present, 100, true},
        {"[Battery]\r\nPresent=1\r\nCharge=101\r\n", Kind::Unknown, 0, true},
        {"[Battery]\r\nPresent=1\r\nCharge=abc\r\n", Kind::Unknown, 0, true},
        {"[Battery]\r\nPresent=1\r\nCharge=50\r\n[Faults]\r\nBattery=fail\r\n", Kind::Unknown, 0, true},
    };
    for (const auto& c : cases) {
        WriteMachine(c.machine);
        const plat::BatteryState battery = plat::ReadBatteryState();
        EXPECT_EQ(battery.kind, c.kind) << c.machine;
        // Percent matters only for a present battery, and the mains flag is not checked when the
        // state is unknown.
        if (c.kind == Kind::Present) {
            EXPECT_EQ(battery.percent, c.percent) << c.machine;
        }
        if (c.kind != Kind::Unknown) {
            EXPECT_EQ(battery.onMains, c.onMains) << c.machine;
        }
    }
    EXPECT_TRUE(Journal().empty()); // reading the battery changes nothing
}

TEST_F(PlatformStatePower, PowerRequestIsJournalledWhenSetAndCleared) {
    {
        plat::KeepAwake request;
        ASSERT_TRUE(request.Hold(L"Updating the dock's firmware"));
        EXPECT_TRUE(request.Held());
        // Release gives the request back and journals it; a second Release finds nothing held and
        // adds no entry.
        request.Release();
        EXPECT_FALSE(request.Held());
        request.Release(); // nothing more
        // Held again and left held: the destructor at the end of the block clears it, giving the
        // fourth entry.
        ASSERT_TRUE(request.Hold(L"second"));
    } // the object's end gives it back
    EXPECT_EQ(Journal(), (std::vector<std::string>{
                             "power request set: system required (Updating the dock's firmware)",
                             "power request cleared: system required (Updating the dock's firmware)",
                             "power request set: system required (second)",
                             "power request cleared: system required (second)",
                         }));

    // Either fault makes Hold fail without holding anything, and no entry is added beyond the four
    // above.
    for (const char* fault : {"PowerCreateRequest", "PowerSetRequest"}) {
        WriteMachine(std::string("[Faults]\r\n") + fault + "=fail\r\n");
        plat::KeepAwake refused;
        EXPECT_FALSE(refused.Hold(L"x")) << fault;
        EXPECT_FALSE(refused.Held()) << fault;
    }
    EXPECT_EQ(Journal().size(), 4u);
}

// ---------------------------------------------------------------------------------------------
// Restart

using PlatformStateRestart = PlatformStateBase;

TEST_F(PlatformStateRestart, ShutdownPrivilegeFollowsTheAccountAndTheToken) {
    struct Case {
        std::string machine;
        bool enabled;
    };
    // With no [Account] section the privilege is granted; ShutdownPrivilege=0 or a failed token
    // open refuses it.
    const Case cases[] = {
        {"", true},
        {"[Account]\r\nShutdownPrivilege=1\r\n", true},
        {"[Account]\r\nShutdownPrivilege=0\r\n", false},
        {"[Faults]\r\nOpenProcessToken=fail\r\n", false},
    };
    for (const auto& c : cases) {
        WriteMachine(c.machine);
        EXPECT_EQ(plat::EnableShutdownPrivilege(), c.enabled) << c.machine;
    }
}

TEST_F(PlatformStateRestart, RestartRequestIsJournalledUnlessItFails) {
    // A successful request is journalled; the one failed by the ExitWindowsEx fault is not.
    EXPECT_TRUE(plat::RequestRestart());
    WriteMachine("[Faults]\r\nExitWindowsEx=fail\r\n");
    EXPECT_FALSE(plat::RequestRestart());
    EXPECT_EQ(Journal(), std::vector<std::string>{"restart requested"});
}

// ---------------------------------------------------------------------------------------------
// File error texts

using PlatformStateErrorText = PlatformStateBase;

TEST_F(PlatformStateErrorText, DescribesTheLastFailedOpen) {
    // A missing file leaves the not-found text, which ends in CR LF.
    EXPECT_FALSE(plat::File::OpenRead(L"C:\\missing.log", plat::Share::Read).IsOpen());
    EXPECT_EQ(plat::LastErrorMessage(), L"The system cannot find the file specified.\r\n");

    // An open file with no sharing blocks a later read open, and the error text turns to the
    // sharing message.
    plat::File writer = plat::File::OpenReadWrite(L"C:\\update.log", plat::Share::None);
    ASSERT_TRUE(writer.IsOpen());
    EXPECT_FALSE(plat::File::OpenRead(L"C:\\update.log", plat::Share::Read).IsOpen());
    EXPECT_EQ(plat::LastErrorMessage(),
              L"The process cannot access the file because it is being used by another process.\r\n");
}

} // namespace
