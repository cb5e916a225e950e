// The simulated PC's files as the platform layer reads them for the updater: the input is written
// as machine.ini (devices, adapters, power scheme, battery, faults) and as registry.ini, and its
// first line is taken as a Windows path to map.
#include "fuzz/scratch_pc.h"
#include "platform/devices.h"
#include "platform/network.h"
#include "platform/power.h"
#include "platform/profile_text.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "sim/pc/machine_ini.h"
#include "sim/pc/posix/path_map.h"
#include "sim/pc/power_manager.h"
#include "sim/pc/state_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

void ReadDevicesAndAdapters() {
    for (const wchar_t* enumerator : {L"USB", L"PCI"}) {
        const plat::DeviceSet set = plat::DeviceSet::OpenPresent(enumerator);
        plat::DeviceInfo info;
        for (unsigned i = 0; set.IsOpen() && set.Get(i, info); ++i) {
            plat::DevNode node;
            plat::LocateDevNode(info.instanceId, node);
        }
    }
    std::vector<plat::AdapterInfo> adapters;
    if (plat::GetAdapters(adapters))
        for (const auto& a : adapters)
            FUZZ_CHECK(a.addressLength <= sizeof a.address);
}

// The battery reads as a charge from 0 to 100 or not at all, and an applied scheme puts every
// written setting into effect.
void ReadAndApplyPower(const std::wstring& text) {
    const plat::BatteryState battery = plat::ReadBatteryState();
    if (battery.kind == plat::BatteryState::Kind::Present)
        FUZZ_CHECK(battery.percent >= 0 && battery.percent <= 100);
    plat::sim::IdleSleepSeconds(text);
    const std::wstring usb = L"{2a737441-1930-4402-8d77-b2bebba308a3}";
    const std::wstring suspend = L"{48e6b7a6-50f5-4782-a5d4-53bb8f07e226}";
    uint32_t written = 0, inEffect = 0;
    if (plat::ApplyPowerScheme(L"{381b4222-f694-41f0-9685-ff5bb260df2e}") &&
        plat::sim::ReadSchemeValue(usb, suspend, true, written)) {
        const std::wstring after = plat::sim::MachineText();
        if (plat::ProfileLookup(after, L"Power", usb + L"." + suspend + L".AC"))
            FUZZ_CHECK(plat::sim::SettingInEffect(after, usb, suspend, true, inEffect) &&
                       inEffect == written);
    }
}

void ReadRegistry(const std::wstring& text) {
    const plat::RegKey nhi =
        plat::RegKey::Open(plat::Hive::LocalMachine, L"SYSTEM\\CurrentControlSet\\Services\\nhi");
    if (nhi.IsOpen())
        nhi.ReadString(L"ImagePath", 260);
    // Every section of the file as a key of its hive, with the values the updater keeps.
    const auto sections = plat::ProfileSectionNames(text);
    for (size_t i = 0; i < sections.size() && i < 8; ++i) {
        const std::wstring& name = sections[i];
        const bool machine = name.starts_with(L"HKLM\\");
        if (!machine && !name.starts_with(L"HKCU\\"))
            continue;
        const auto hive = machine ? plat::Hive::LocalMachine : plat::Hive::CurrentUser;
        const plat::RegKey key = plat::RegKey::Open(hive, name.substr(5));
        if (!key.IsOpen())
            continue;
        key.ReadDword(L"ACPowerIndex");
        key.ReadString(L"defaultExecutionPolicy", 64);
        key.ReadString(L"@", 3);
    }
    plat::RegKey backup =
        plat::RegKey::Create(plat::Hive::CurrentUser, L"SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE\\PWRUSB");
    if (backup.IsOpen() && backup.WriteDword(L"DCPowerIndex", 0x12345678)) {
        const auto back = backup.ReadDword(L"DCPowerIndex");
        FUZZ_CHECK(back && *back == 0x12345678);
    }
    if (backup.IsOpen() && backup.WriteString(L"Policy", L"RemoteSigned")) {
        const auto back = backup.ReadString(L"Policy", 260);
        FUZZ_CHECK(back && *back == L"RemoteSigned");
    }
    plat::DeleteRegKey(plat::Hive::CurrentUser, L"SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE", L"PWRUSB");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ScratchPc::Get().ClearDriveC();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string root = ScratchPc::Get().Root();
    ScratchPc::Write(root + "/machine.ini", bytes);
    ScratchPc::Write(root + "/registry.ini", bytes);
    ScratchPc::Write(root + "/journal.log", ""); // the device calls note what they did

    const std::wstring text = plat::sim::MachineText();
    FUZZ_CHECK(text == plat::sim::ReadStateFile(root + "/registry.ini"));
    plat::sim::FaultRequested(text, L"GetAdapters");
    plat::sim::SectionOfKind(text.substr(0, text.find(L'\n')), L"Device.");
    ReadDevicesAndAdapters();
    ReadRegistry(text);
    ReadAndApplyPower(text);

    // An edit that changes nothing leaves text that decodes as before.
    ScratchPc::Write(root + "/registry.ini", bytes);
    FUZZ_CHECK(plat::sim::EditStateFile(root + "/registry.ini", [](std::wstring&) { return true; }));
    FUZZ_CHECK(plat::sim::ReadStateFile(root + "/registry.ini") == text);

    const std::wstring path = text.substr(0, text.find_first_of(L"\r\n"));
    if (const auto host = plat::pathmap::ToHostPath(path))
        plat::pathmap::ToWindowsPath(*host);
    return 0;
}
