// The power manager of the simulated PC, in machine.ini:
//
//   [PowerDevice.N]  one device of the power manager's database, in the order the sections stand:
//                    Name=..., HardwareID=..., Present=1|0 (default 1; absent ones are not listed),
//                    Enable=1|0 (its runtime power management, read by the simulator's PowerShell)
//   [Power]          ActiveScheme={guid} (default the balanced scheme) and the settings of the
//                    active scheme as <subgroup>.<setting>.AC=n and .DC=n, for example
//                    {2a737441-1930-4402-8d77-b2bebba308a3}.{48e6b7a6-50f5-4782-a5d4-53bb8f07e226}.AC=1;
//                    a missing setting reads as 1
//   [Faults]         DevicePowerOpen, PowerGetActiveScheme, PowerReadAC, PowerReadDC, PowerWriteAC,
//                    PowerWriteDC (=fail)
//
// The PC keeps one set of settings: reads and writes address it whatever scheme they name (the
// scheme goes into the journal).
#include "platform/power.h"

#include "platform/format.h"
#include "platform/profile_text.h"
#include "platform/text.h"
#include "sim/pc/machine_ini.h"
#include "sim/pc/sim_pc.h"
#include "sim/pc/state_file.h"

namespace plat {
namespace {

constexpr std::wstring_view kBalancedScheme = L"{381b4222-f694-41f0-9685-ff5bb260df2e}";

std::wstring SettingKey(const std::wstring& subgroup, const std::wstring& setting, bool ac) {
    return subgroup + L"." + setting + (ac ? L".AC" : L".DC");
}

// Decimal, or hexadecimal after 0x, as people write power indexes.
uint32_t ParseIndex(std::wstring_view text) {
    if (text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
        uint32_t value = 0;
        for (const wchar_t c : text.substr(2)) {
            const int digit = c >= L'0' && c <= L'9'   ? c - L'0'
                              : c >= L'a' && c <= L'f' ? c - L'a' + 10
                              : c >= L'A' && c <= L'F' ? c - L'A' + 10
                                                       : -1;
            if (digit < 0)
                break;
            value = value * 16 + static_cast<uint32_t>(digit);
        }
        return value;
    }
    return static_cast<uint32_t>(ProfileParseInt(text, 0));
}

} // namespace

bool EnumPowerDevices(std::vector<PowerDevice>& devices) {
    devices.clear();
    const std::wstring text = sim::MachineText();
    if (sim::FaultRequested(text, L"DevicePowerOpen"))
        return false;
    for (const auto& section : ProfileSectionNames(text)) {
        if (!sim::SectionOfKind(section, L"PowerDevice."))
            continue;
        if (ProfileParseInt(ProfileLookup(text, section, L"Present").value_or(L"1"), 1) == 0)
            continue;
        devices.push_back({ProfileLookup(text, section, L"Name").value_or(L""),
                           ProfileLookup(text, section, L"HardwareID").value_or(L"")});
    }
    return true;
}

bool GetActivePowerScheme(std::wstring& schemeGuid) {
    const std::wstring text = sim::MachineText();
    if (sim::FaultRequested(text, L"PowerGetActiveScheme"))
        return false;
    const auto scheme = ProfileLookup(text, L"Power", L"ActiveScheme");
    schemeGuid = scheme && !scheme->empty() ? *scheme : std::wstring(kBalancedScheme);
    return true;
}

bool ReadPowerValue(const std::wstring&, const std::wstring& subgroup, const std::wstring& setting, bool ac,
                    uint32_t& value) {
    const std::wstring text = sim::MachineText();
    if (sim::FaultRequested(text, ac ? L"PowerReadAC" : L"PowerReadDC"))
        return false;
    const auto stored = ProfileLookup(text, L"Power", SettingKey(subgroup, setting, ac));
    value = stored ? ParseIndex(*stored) : 1;
    return true;
}

bool WritePowerValue(const std::wstring& scheme, const std::wstring& subgroup, const std::wstring& setting,
                     bool ac, uint32_t value) {
    if (sim::FaultRequested(sim::MachineText(), ac ? L"PowerWriteAC" : L"PowerWriteDC"))
        return false;
    const bool written = sim::EditStateFile(sim::MachineIni(), [&](std::wstring& text) {
        text = ProfileWrite(text, L"Power", SettingKey(subgroup, setting, ac), Fmt(L"%u", value));
        return true;
    });
    if (written)
        sim::Journal(FmtA("power setting written: scheme %s %s %s %s=%u", scheme, subgroup, setting,
                          ac ? "AC" : "DC", value));
    return written;
}

} // namespace plat
