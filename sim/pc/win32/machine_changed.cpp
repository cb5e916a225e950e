// Under Wine the updater finds its devices through Wine's own SetupDi, which lists the device keys of
// the registry (HKLM\System\CurrentControlSet\Enum\<enumerator>\<device>\<instance>) without asking
// whether anything is there. So every change of machine.ini made on the Windows side is mirrored
// into those keys: a key per [Device.N] section, with the values SetupDi and the Configuration
// Manager read, ConfigFlags showing a disabled device, and the keys of devices that left removed.
// Keys of our own carry the value "SimulatedPc", so that the prefix's own devices are never touched.
#include "platform/profile_text.h"
#include "platform/text.h"
#include "sim/pc/machine_ini.h"
#include "sim/pc/state_file.h"
#include "sim/pc/win32/registry_keys.h"

#include <set>
#include <vector>
#include <windows.h>

namespace plat::sim {
namespace {

constexpr const wchar_t* kEnumKey = L"System\\CurrentControlSet\\Enum";
constexpr const wchar_t* kMarker = L"SimulatedPc";
constexpr DWORD kConfigFlagDisabled = 0x00000001; // CONFIGFLAG_DISABLED

// The device's setup class, from its section (Class=) or else from what it is.
struct SetupClass {
    const wchar_t* name;
    const wchar_t* guid;
};

SetupClass ClassOf(std::wstring_view text, const std::wstring& section, const std::wstring& description,
                   const std::wstring& hardwareId) {
    static const SetupClass usb{L"USB", L"{36fc9e60-c465-11cf-8056-444553540000}"};
    static const SetupClass net{L"Net", L"{4d36e972-e325-11ce-bfc1-08002be10318}"};
    static const SetupClass hid{L"HIDClass", L"{745a17a0-74d3-11d0-b6fe-00a0c90f57da}"};
    static const SetupClass system{L"System", L"{4d36e97d-e325-11ce-bfc1-08002be10318}"};
    const std::wstring named = ProfileLookup(text, section, L"Class").value_or(L"");
    for (const SetupClass* c : {&usb, &net, &hid, &system})
        if (!named.empty() && EqualsNoCase(named, c->name))
            return *c;
    const std::wstring lower = AsciiLower(description);
    if (lower.find(L"ethernet") != std::wstring::npos)
        return net;
    if (lower.find(L"input") != std::wstring::npos)
        return hid;
    if (lower.find(L"usb") != std::wstring::npos || hardwareId.starts_with(L"USB\\"))
        return usb;
    return system;
}

// Windows lists the most specific ID first, then the same without its revision.
std::vector<std::wstring> HardwareIds(const std::wstring& hardwareId) {
    std::vector<std::wstring> ids{hardwareId};
    const size_t revision = AsciiLower(hardwareId).rfind(L"&rev_");
    if (revision != std::wstring::npos)
        ids.push_back(hardwareId.substr(0, revision));
    return ids;
}

std::vector<std::wstring> CompatibleIds(const std::wstring& hardwareId, const SetupClass& setupClass) {
    if (hardwareId.starts_with(L"PCI\\")) {
        const std::wstring vendor = hardwareId.substr(0, hardwareId.find(L'&'));
        return {vendor, L"PCI\\CC_0C03"};
    }
    const std::wstring code = std::wstring(setupClass.name) == L"Net"        ? L"ff"
                              : std::wstring(setupClass.name) == L"HIDClass" ? L"03"
                                                                             : L"09";
    return {L"USB\\Class_" + code + L"&SubClass_00", L"USB\\Class_" + code};
}

bool SetString(HKEY key, const wchar_t* name, const std::wstring& value) {
    const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes) ==
           ERROR_SUCCESS;
}

bool SetMulti(HKEY key, const wchar_t* name, const std::vector<std::wstring>& values) {
    std::wstring block;
    for (const auto& v : values)
        block.append(v).push_back(L'\0');
    block.push_back(L'\0');
    const DWORD bytes = static_cast<DWORD>(block.size() * sizeof(wchar_t));
    return ::RegSetValueExW(key, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(block.data()), bytes) ==
           ERROR_SUCCESS;
}

bool SetDword(HKEY key, const wchar_t* name, DWORD value) {
    return ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
           ERROR_SUCCESS;
}

// Our device keys that machine.ini no longer lists go, and with them a device key left empty.
void RemoveGone(HKEY enumKey, const std::set<std::wstring>& present) {
    for (const auto& enumerator : SubKeys(enumKey)) {
        OpenKey enumeratorKey;
        if (::RegOpenKeyExW(enumKey, enumerator.c_str(), 0, KEY_ALL_ACCESS, enumeratorKey.Receive()) !=
            ERROR_SUCCESS)
            continue;
        for (const auto& device : SubKeys(enumeratorKey.Get())) {
            OpenKey deviceKey;
            if (::RegOpenKeyExW(enumeratorKey.Get(), device.c_str(), 0, KEY_ALL_ACCESS,
                                deviceKey.Receive()) != ERROR_SUCCESS)
                continue;
            bool ours = false;
            for (const auto& instance : SubKeys(deviceKey.Get())) {
                OpenKey instanceKey;
                if (::RegOpenKeyExW(deviceKey.Get(), instance.c_str(), 0, KEY_READ, instanceKey.Receive()) !=
                        ERROR_SUCCESS ||
                    ::RegQueryValueExW(instanceKey.Get(), kMarker, nullptr, nullptr, nullptr, nullptr) !=
                        ERROR_SUCCESS)
                    continue;
                ours = true;
                const std::wstring id = AsciiLower(enumerator + L"\\" + device + L"\\" + instance);
                if (!present.contains(id))
                    ::RegDeleteTreeW(deviceKey.Get(), instance.c_str());
            }
            if (ours && SubKeys(deviceKey.Get()).empty())
                ::RegDeleteKeyW(enumeratorKey.Get(), device.c_str());
        }
    }
}

} // namespace

void MachineChanged(std::wstring_view machineText) {
    OpenKey enumKey;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kEnumKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          enumKey.Receive(), nullptr) != ERROR_SUCCESS)
        return;
    std::set<std::wstring> present;
    for (const auto& section : ProfileSectionNames(machineText)) {
        if (!SectionOfKind(section, L"Device."))
            continue;
        const auto value = [&](const wchar_t* key) {
            return ProfileLookup(machineText, section, key).value_or(L"");
        };
        const std::wstring instanceId = value(L"InstanceID");
        // An instance ID has three parts: enumerator, device, instance.
        const size_t first = instanceId.find(L'\\');
        const size_t second = first == std::wstring::npos ? first : instanceId.find(L'\\', first + 1);
        if (second == std::wstring::npos || second + 1 >= instanceId.size())
            continue;
        OpenKey key;
        if (::RegCreateKeyExW(enumKey.Get(), instanceId.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              key.Receive(), nullptr) != ERROR_SUCCESS)
            continue;
        present.insert(AsciiLower(instanceId));
        const std::wstring hardwareId = value(L"HardwareID");
        const std::wstring description = value(L"Description");
        const SetupClass setupClass = ClassOf(machineText, section, description, hardwareId);
        const bool enabled = ProfileParseInt(value(L"Enabled").empty() ? L"1" : value(L"Enabled"), 1) != 0;
        SetMulti(key.Get(), L"HardwareID", HardwareIds(hardwareId));
        SetMulti(key.Get(), L"CompatibleIDs", CompatibleIds(hardwareId, setupClass));
        SetString(key.Get(), L"ClassGUID", setupClass.guid);
        SetString(key.Get(), L"Class", setupClass.name);
        SetString(key.Get(), L"Driver",
                  std::wstring(setupClass.guid) + L"\\" + section.substr(section.find(L'.') + 1));
        SetString(key.Get(), L"DeviceDesc", description);
        SetDword(key.Get(), L"ConfigFlags", enabled ? 0 : kConfigFlagDisabled);
        SetDword(key.Get(), kMarker, 1);
    }
    RemoveGone(enumKey.Get(), present);
}

} // namespace plat::sim
