/*
 * Implements the simulated power manager on top of the machine.ini text: the device list, the
 * active scheme, setting values, the battery and the idle sleep timeout. Calls named in [Faults]
 * first ask FaultRequested and fail when it reports their fault. Readers then look keys up in the
 * text. Writers change the file only through EditStateFile, so each change is a locked
 * read-modify-write, and they journal only after it succeeds. Written settings sit in [Power].
 * ApplyScheme copies them into [PowerInEffect], and InEffect reads that section first, falling
 * back to [Power].
 */
#include "sim/pc/power_manager.h"

#include "platform/profile_text.h"
#include "platform/text.h"
#include "sim/pc/machine_ini.h"
#include "sim/pc/sim_pc.h"
#include "sim/pc/state_file.h"

#include <optional>

namespace plat::sim {
namespace {

constexpr std::wstring_view kBalancedScheme = L"{381b4222-f694-41f0-9685-ff5bb260df2e}";
constexpr std::wstring_view kWritten = L"Power";
constexpr std::wstring_view kInEffect = L"PowerInEffect";
constexpr std::wstring_view kSleepSubgroup = L"{238c9fa8-0aad-41ed-83f4-97be242c8f20}";
constexpr std::wstring_view kStandbyIdle = L"{29f6c1db-86da-48c5-9fdb-f2b67b1f44da}";

// Both [Power] and [PowerInEffect] use this key form; for example subgroup S, setting T and ac
// false give "S.T.DC".
std::wstring SettingKey(std::wstring_view subgroup, std::wstring_view setting, bool ac) {
    return std::wstring(subgroup) + L"." + std::wstring(setting) + (ac ? L".AC" : L".DC");
}

// Decimal, or hexadecimal after 0x, as people write power indexes.
uint32_t ParseIndex(std::wstring_view text) {
    // The "0x" prefix needs at least one more character, so "0x" alone goes to ProfileParseInt.
    // Hex digits are read up to the first non-hex character: "0x1F" gives 1*16+15 = 31, "0x1Fz"
    // also gives 31, and "0xz" gives 0.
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
    // Anything not in hex goes to ProfileParseInt with default 0.
    return static_cast<uint32_t>(ProfileParseInt(text, 0));
}

// The setting keys of a section ("<subgroup>.<setting>.AC"), in file order.
std::vector<std::wstring> SettingKeys(std::wstring_view text, std::wstring_view section) {
    std::vector<std::wstring> keys;
    bool inSection = false;
    size_t pos = 0;
    // The loop runs while pos <= size so that a last line without a newline is still read.
    // Trailing '\r' is stripped so CRLF files parse the same.
    while (pos <= text.size()) {
        size_t end = text.find(L'\n', pos);
        if (end == std::wstring_view::npos)
            end = text.size();
        std::wstring_view line = text.substr(pos, end - pos);
        pos = end + 1;
        while (!line.empty() && (line.front() == L' ' || line.front() == L'\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == L'\r' || line.back() == L' ' || line.back() == L'\t'))
            line.remove_suffix(1);
        if (line.empty() || line.front() == L';')
            continue;
        if (line.front() == L'[') {
            const size_t close = line.find(L']');
            // A header without ']' ends the current section without starting a match; section
            // names compare without regard to case.
            inSection = close != std::wstring_view::npos && EqualsNoCase(line.substr(1, close - 1), section);
            continue;
        }
        const size_t eq = line.find(L'=');
        if (!inSection || eq == std::wstring_view::npos)
            continue;
        std::wstring_view key = line.substr(0, eq);
        while (!key.empty() && (key.back() == L' ' || key.back() == L'\t'))
            key.remove_suffix(1);
        // Only "{...}.AC" and "{...}.DC" keys count, so ActiveScheme in [Power] is never treated
        // as a setting. A key written twice appears twice.
        const bool power = key.starts_with(L"{") && (key.ends_with(L".AC") || key.ends_with(L".DC"));
        if (power)
            keys.emplace_back(key);
    }
    return keys;
}

// [PowerInEffect] wins over [Power]; nothing when neither section holds the key.
std::optional<uint32_t> InEffect(std::wstring_view text, const std::wstring& key) {
    auto value = ProfileLookup(text, kInEffect, key);
    if (!value)
        value = ProfileLookup(text, kWritten, key);
    if (!value)
        return std::nullopt;
    return ParseIndex(*value);
}

} // namespace

bool ListPowerDevices(std::vector<PowerDeviceEntry>& devices) {
    // The list is cleared first, so a failure leaves it empty.
    devices.clear();
    const std::wstring text = MachineText();
    if (FaultRequested(text, L"DevicePowerOpen"))
        return false;
    for (const auto& section : ProfileSectionNames(text)) {
        if (!SectionOfKind(section, L"PowerDevice."))
            continue;
        // Present defaults to 1: only a section whose Present parses to 0 is left out. A missing
        // Name or HardwareID becomes an empty string.
        if (ProfileParseInt(ProfileLookup(text, section, L"Present").value_or(L"1"), 1) == 0)
            continue;
        devices.push_back({ProfileLookup(text, section, L"Name").value_or(L""),
                           ProfileLookup(text, section, L"HardwareID").value_or(L"")});
    }
    return true;
}

bool ReadActiveScheme(std::wstring& scheme) {
    const std::wstring text = MachineText();
    if (FaultRequested(text, L"PowerGetActiveScheme"))
        return false;
    const auto active = ProfileLookup(text, kWritten, L"ActiveScheme");
    // A missing or empty ActiveScheme reads as kBalancedScheme. On a fault, scheme is left
    // untouched.
    scheme = active && !active->empty() ? *active : std::wstring(kBalancedScheme);
    return true;
}

bool ReadSchemeValue(const std::wstring& subgroup, const std::wstring& setting, bool ac, uint32_t& value) {
    const std::wstring text = MachineText();
    if (FaultRequested(text, ac ? L"PowerReadAC" : L"PowerReadDC"))
        return false;
    // This reads the written value from [Power], not the one in effect; a missing setting reads as
    // 1.
    const auto stored = ProfileLookup(text, kWritten, SettingKey(subgroup, setting, ac));
    value = stored ? ParseIndex(*stored) : 1;
    return true;
}

bool WriteSchemeValue(const std::wstring& scheme, const std::wstring& subgroup, const std::wstring& setting,
                      bool ac, uint32_t value) {
    // The scheme argument only appears in the journal, because reads and writes address the one
    // set of settings. The fault check reads the file before the lock is taken.
    if (FaultRequested(MachineText(), ac ? L"PowerWriteAC" : L"PowerWriteDC"))
        return false;
    const bool written = EditStateFile(MachineIni(), [&](std::wstring& text) {
        text = ProfileWrite(text, kWritten, SettingKey(subgroup, setting, ac), std::to_wstring(value));
        return true;
    });
    if (written)
        Journal("power setting written: scheme " + Narrow(scheme) + " " + Narrow(subgroup) + " " +
                Narrow(setting) + (ac ? " AC=" : " DC=") + std::to_string(value));
    return written;
}

bool ApplyScheme(const std::wstring& scheme) {
    if (FaultRequested(MachineText(), L"PowerSetActiveScheme"))
        return false;
    std::vector<std::string> changes;
    // changes is cleared at the start of the edit so that it holds only what this edit produced.
    const bool applied = EditStateFile(MachineIni(), [&](std::wstring& text) {
        changes.clear();
        text = ProfileWrite(text, kWritten, L"ActiveScheme", scheme);
        // Keys are listed from the text after ActiveScheme has been written. Each [Power] setting
        // is compared by parsed value, so [Power] X.AC=0x3C and [PowerInEffect] X.AC=60 count as
        // equal and are skipped. A changed value is written in decimal.
        for (const std::wstring& key : SettingKeys(text, kWritten)) {
            const uint32_t value = ParseIndex(ProfileLookup(text, kWritten, key).value_or(L"1"));
            const auto before = ProfileLookup(text, kInEffect, key);
            if (before && ParseIndex(*before) == value)
                continue;
            text = ProfileWrite(text, kInEffect, key, std::to_wstring(value));
            // "<subgroup>.<setting>.AC" is journalled as "<subgroup> <setting> AC=n".
            std::string shown = Narrow(key);
            for (char& c : shown)
                if (c == '.')
                    c = ' ';
            changes.push_back(shown + "=" + std::to_string(value));
        }
        return true;
    });
    // The journal lines are written only after the file has been replaced, so a lock or write
    // failure journals nothing.
    if (!applied)
        return false;
    Journal("power scheme applied: " + Narrow(scheme));
    for (const std::string& change : changes)
        Journal("power setting in effect: " + change);
    return true;
}

bool SettingInEffect(std::wstring_view machineText, std::wstring_view subgroup, std::wstring_view setting,
                     bool ac, uint32_t& value) {
    // Unlike the other calls, this one has no fault check and reads the caller's text. value is
    // left unchanged when the setting is missing from both sections.
    const auto found = InEffect(machineText, SettingKey(subgroup, setting, ac));
    if (found)
        value = *found;
    return found.has_value();
}

BatteryReading ReadBattery(std::wstring_view machineText) {
    BatteryReading battery;
    // A Battery fault gives Unreadable, whatever the other keys say.
    if (FaultRequested(machineText, L"Battery")) {
        battery.kind = BatteryReading::Kind::Unreadable;
        return battery;
    }
    // Present defaults to 0: a missing [Battery] yields Kind::None with mains true and charge 0.
    if (ProfileParseInt(ProfileLookup(machineText, L"Battery", L"Present").value_or(L"0"), 0) == 0)
        return battery;
    battery.mains = ProfileParseInt(ProfileLookup(machineText, L"Battery", L"Mains").value_or(L"1"), 1) != 0;
    const auto charge =
        ParseWholeNumber(ProfileLookup(machineText, L"Battery", L"Charge").value_or(L"100"), 100);
    // When ParseWholeNumber yields nothing for Charge, the battery is Unreadable with charge 0. A
    // missing Charge reads as "100".
    battery.kind = charge ? BatteryReading::Kind::Present : BatteryReading::Kind::Unreadable;
    battery.charge = charge.value_or(0);
    return battery;
}

uint32_t IdleSleepSeconds(std::wstring_view machineText) {
    const BatteryReading battery = ReadBattery(machineText);
    // Only a battery that is not None and has Mains=0 selects DC; an Unreadable battery with
    // Mains=0 also counts as on battery. Without a battery the AC timeout applies.
    const bool onBattery = battery.kind != BatteryReading::Kind::None && !battery.mains;
    // This is 0 when the standby key is in neither section, unlike ReadSchemeValue's default of 1.
    return InEffect(machineText, SettingKey(kSleepSubgroup, kStandbyIdle, !onBattery)).value_or(0);
}

} // namespace plat::sim
