/*
 * Writes and maintains machine.ini. NewMachineIni lays out the PC's own devices, adapter, power
 * manager entries, power settings, battery, account and PowerShell sections. SyncDockDevices
 * rebuilds the dock's part from a DockState, using DockDevices for the five device descriptions
 * and IsDockSection to recognise the sections it owns by Owner=dock. It first copies the Enabled
 * values of the existing dock devices into the state, so that a device disabled in machine.ini
 * stays disabled after its section is rebuilt.
 */
#include "sim/lib/machine.h"

#include "platform/format.h"
#include "platform/profile_text.h"
#include "sim/pc/state_file.h"

#include <algorithm>

namespace zsim {
namespace {

// One dock device as written into a Device section; only the two IDs depend on the state.
struct DockDevice {
    const char* role; // also the prefix of its "<role>Enabled" state key
    const char* enumerator;
    std::string hardwareId;
    std::string instanceId;
    const char* description;
};

std::vector<DockDevice> DockDevices(const DockState& state) {
    // Hubs numbered up to BlankHubs get the first ID pair, the rest the second. Example:
    // BlankHubs=1 gives hub 1 VID_2109&PID_0820 and hub 2 VID_2F7A&PID_307F; 0 gives both the
    // second.
    const int64_t blank = state.GetInt("BlankHubs", 0);
    const auto hub = [&](int n, const char* parent) {
        const std::string rev = state.Get(n == 1 ? "UsbHub1" : "UsbHub2");
        const char* ids = n <= blank ? "VID_2109&PID_0820" : "VID_2F7A&PID_307F";
        // The hub's revision from the state goes only into the hardware ID; the instance ID is the
        // ID pair plus the fixed parent text.
        return DockDevice{n == 1 ? "Hub1" : "Hub2", "USB", FmtA("USB\\%s&REV_%s", ids, rev),
                          FmtA("USB\\%s\\%s", ids, parent),
                          n == 1 ? "Generic USB Hub" : "Generic SuperSpeed USB Hub"};
    };
    // The LAN instance ID ends in the MAC without dashes: AA-BB-CC-DD-EE-FF becomes AABBCCDDEEFF.
    std::string serial = state.Get("Mac");
    serial.erase(std::remove(serial.begin(), serial.end(), '-'), serial.end());
    const char* tbtIds = "PCI\\VEN_8086&DEV_15EF&SUBSYS_00008086&REV_06";
    const char* xhciIds = "PCI\\VEN_8086&DEV_15F0&SUBSYS_00008086&REV_06";
    return {
        hub(1, "6&1A2B3C4D&0&1"),
        hub(2, "6&2B7E9F10&0&2"),
        {"Lan", "USB", "USB\\VID_2F7A&PID_3082&REV_3000", "USB\\VID_2F7A&PID_3082\\" + serial,
         "Orvana Thunderbolt 3 Dock USB Ethernet"},
        {"Tbt", "PCI", tbtIds, std::string(tbtIds) + "\\5&1B6E4C2A&0&0000E0",
         "Thunderbolt(TM) Controller - 15EF"},
        {"Xhci", "PCI", xhciIds, std::string(xhciIds) + "\\7&3A9C1D52&0&00000200E0",
         "USB 3.10 eXtensible Host Controller - 1.10 (Microsoft)"},
    };
}

bool IsDockSection(const IniSection& s) {
    const auto owner = s.Value("Owner");
    return owner && EqualsNoCase(*owner, "dock");
}

} // namespace

std::string NewMachineIni() {
    IniDoc doc;
    const auto device = [&](int n, const char* enumerator, const std::string& hardwareId,
                            const std::string& instance, const char* description) {
        IniSection& s = doc.Get(FmtA("Device.%d", n));
        s.Set("Enumerator", enumerator);
        s.Set("HardwareID", hardwareId);
        // USB instance IDs leave the revision out; PCI ones keep it.
        const std::string base =
            *enumerator == 'U' ? hardwareId.substr(0, hardwareId.rfind('&')) : hardwareId;
        s.Set("InstanceID", base + "\\" + instance);
        s.Set("Enabled", "1");
        s.Set("Description", description);
    };
    IniSection& nic = doc.Get("Adapter.1");
    nic.Set("Description", "Intel(R) Ethernet Connection (7) I219-LM");
    nic.Set("Address", "3C-52-82-6A-91-0E");
    device(1, "PCI", "PCI\\VEN_8086&DEV_A340&SUBSYS_85DA103C&REV_F0", "3&11583659&0&E0",
           "PCI Express Root Port");
    device(2, "PCI", "PCI\\VEN_8086&DEV_A36D&SUBSYS_85DA103C&REV_10", "3&11583659&0&A0",
           "Intel(R) USB 3.1 eXtensible Host Controller - 1.10 (Microsoft)");
    device(3, "PCI", "PCI\\VEN_8086&DEV_15BB&SUBSYS_85DA103C&REV_10", "3&11583659&0&FE",
           "Intel(R) Ethernet Connection (7) I219-LM");
    device(4, "USB", "USB\\ROOT_HUB30&VID_8086&PID_A36D&REV_0010", "4&2E1E5B7A&0&0",
           "USB Root Hub (USB 3.0)");
    device(5, "USB", "USB\\VID_046D&PID_C077&REV_7200", "5&3A0B6C21&0&3", "USB Input Device");

    // The power manager's database. Its entries are PCI devices, whose instance names (device
    // instance ID + "_0") contain their hardware IDs, as the PowerShell scripts of the updater expect.
    const auto powerDevice = [&](int n, const char* name, const std::string& hardwareId,
                                 const char* instance) {
        IniSection& s = doc.Get(FmtA("PowerDevice.%d", n));
        s.Set("Name", name);
        s.Set("HardwareID", hardwareId);
        s.Set("InstanceName", hardwareId + "\\" + instance + "_0");
        s.Set("Present", "1");
        s.Set("Enable", "1");
    };
    powerDevice(1, "PCI Express Root Port", "PCI\\VEN_8086&DEV_A340&SUBSYS_85DA103C&REV_F0",
                "3&11583659&0&E0");
    powerDevice(2, "Thunderbolt(TM) Controller - 15EB", "PCI\\VEN_8086&DEV_15EB&SUBSYS_85DA103C&REV_06",
                "4&2C9F4B5A&0&00E4");
    powerDevice(3, "Intel(R) USB 3.1 eXtensible Host Controller - 1.10 (Microsoft)",
                "PCI\\VEN_8086&DEV_A36D&SUBSYS_85DA103C&REV_10", "3&11583659&0&A0");

    // The balanced scheme, USB selective suspend on, sleep after 30 minutes on mains, 15 on battery.
    IniSection& power = doc.Get("Power");
    power.Set("ActiveScheme", "{381b4222-f694-41f0-9685-ff5bb260df2e}");
    const std::string suspend =
        "{2a737441-1930-4402-8d77-b2bebba308a3}.{48e6b7a6-50f5-4782-a5d4-53bb8f07e226}";
    power.Set(suspend + ".AC", "1");
    power.Set(suspend + ".DC", "1");
    const std::string sleep = "{238c9fa8-0aad-41ed-83f4-97be242c8f20}.{29f6c1db-86da-48c5-9fdb-f2b67b1f44da}";
    power.Set(sleep + ".AC", "1800");
    power.Set(sleep + ".DC", "900");
    // The same settings in effect: the user's settings have been applied.
    IniSection& inEffect = doc.Get("PowerInEffect");
    // AC gets 1800 and DC 900, the same values as in [Power]; side is a pointer, so it is compared
    // through std::string.
    for (const char* side : {".AC", ".DC"}) {
        inEffect.Set(suspend + side, "1");
        inEffect.Set(sleep + side, side == std::string(".AC") ? "1800" : "900");
    }
    // No battery: a desktop PC. Present=1 makes it a notebook, full and on mains power.
    doc.Set("Battery", "Present", "0");
    doc.Set("Battery", "Charge", "100");
    doc.Set("Battery", "Mains", "1");
    doc.Set("Account", "ShutdownPrivilege", "1");
    doc.Set("PowerShell", "CurrentUserPolicy", "Undefined");
    doc.Set("PowerShell", "LocalMachinePolicy", "Undefined");
    return doc.Serialize();
}

bool SyncDockDevices(const Pc& pc, DockState& state) {
    // An unreadable machine.ini returns false with the state untouched.
    const auto text = ReadWholeFile(pc.MachineIni());
    if (!text)
        return false;
    IniDoc doc = IniDoc::Parse(*text);
    auto& sections = doc.Sections();
    // A role's flag is set only when both Role and Enabled are present; any value other than "0"
    // counts as enabled.
    for (const auto& s : sections)
        if (IsDockSection(s))
            if (auto role = s.Value("Role"); role && s.Value("Enabled"))
                state.Set(*role + "Enabled", *s.Value("Enabled") == "0" ? "0" : "1");
    // Every dock-owned section goes, adapter included, and comes back below only while the dock is
    // present, so a detached dock leaves none behind.
    std::erase_if(sections, IsDockSection);
    if (state.Present()) {
        // A section added by hand may carry a name the dock's sections would take; the dock's then
        // move on to the next free number, since filling that section would make it the dock's and
        // the next synchronisation would take it out, hand-written lines and all.
        const auto freeName = [&](const char* kind, int& n) {
            std::string name;
            // n stays past every name it tried, so the devices keep rising numbers. Example: with
            // a hand-written Device.102 the five become Device.101, 103, 104, 105 and 106.
            do
                name = FmtA("%s.%d", kind, n++);
            while (doc.Find(name));
            return name;
        };
        int n = 101;
        for (const DockDevice& d : DockDevices(state)) {
            IniSection& s = doc.Get(freeName("Device", n));
            s.Set("Enumerator", d.enumerator);
            s.Set("HardwareID", d.hardwareId);
            s.Set("InstanceID", d.instanceId);
            // The flag was just filled from the old sections; a role never seen before reads as 0,
            // so it is written disabled.
            s.Set("Enabled", state.Flag(std::string(d.role) + "Enabled") ? "1" : "0");
            s.Set("Description", d.description);
            s.Set("Owner", "dock");
            s.Set("Role", d.role);
        }
        int adapter = 101;
        IniSection& a = doc.Get(freeName("Adapter", adapter));
        a.Set("Description", "Orvana Thunderbolt 3 Dock USB Ethernet");
        a.Set("Address", state.Get("Mac"));
        a.Set("Owner", "dock");
    }
    const std::string out = doc.Serialize();
    // The file is rewritten only when its text changed, yet MachineChanged hears of the result
    // either way; a failed write returns false before it is told.
    if (out != *text && !ReplaceFile(pc.MachineIni(), out))
        return false;
    plat::sim::MachineChanged(plat::DecodeProfileBytes(out));
    return true;
}

} // namespace zsim
