/*
 * Holds the dock's settings as an INI document with the sections Dock, Times and Faults. A table
 * of keys, built once from the default versions and the tool list, describes them. Get and Set
 * find a key in any section and fall back on the table for defaults and for where a new key goes.
 * CheckSetting validates and normalizes values by the kind the table gives. ApplyDockRestart
 * produces the state after a dock restart.
 */
#include "sim/lib/dock_state.h"

#include "platform/format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

namespace zsim {
namespace {

constexpr std::string_view kDock = "Dock";
constexpr std::string_view kTimes = "Times";
constexpr std::string_view kFaults = "Faults";

// The kind decides which values CheckSetting accepts and how it rewrites them.
enum class Kind {
    Flag,
    Count,
    Hub,
    Mcu,
    Pd,
    PdOrEmpty,
    DpHub,
    Tbt,
    TbtOrEmpty,
    Word,
    Mac,
    Internal,
    Seconds,
    ExitCode,
    FileFault,
    Codes,
    DpForm
};

struct KeyDef {
    std::string key;
    std::string_view section;
    std::string defaultValue; // written by Defaults(); empty keys of [Faults] are not written
    Kind kind;
};

std::vector<KeyDef> MakeKeys() {
    const VersionSet v = DefaultDockVersions();
    // The Mcu and Pd defaults are parsed from the default versions and printed again in their
    // canonical text, so the table holds the same form CheckSetting produces.
    std::vector<KeyDef> keys = {
        {"Attached", kDock, "1", Kind::Flag},
        {"UsbHub1", kDock, v.usbHub1, Kind::Hub},
        {"UsbHub2", kDock, v.usbHub2, Kind::Hub},
        {"Mcu", kDock, McuText(*ParseMcu(v.mcu)), Kind::Mcu},
        {"Pd1", kDock, PdText(*ParsePd(v.pd1)), Kind::Pd},
        {"Pd2", kDock, PdText(*ParsePd(v.pd2)), Kind::Pd},
        {"DpHub", kDock, v.dpHub, Kind::DpHub},
        {"Tbt", kDock, v.tbt, Kind::Tbt},
        {"Audio", kDock, v.audio, Kind::Word},
        {"TbtPending", kDock, "", Kind::TbtOrEmpty},
        {"Pd1Pending", kDock, "", Kind::PdOrEmpty},
        {"Pd2Pending", kDock, "", Kind::PdOrEmpty},
        {"BlankHubs", kDock, "0", Kind::Count},
        {"Mac", kDock, "8C-AE-4C-D1-52-07", Kind::Mac},
        {"LpCtl", kDock, "0", Kind::Flag},
        {"BcCtl", kDock, "1", Kind::Flag},
        {"DpAudioPower", kDock, "1", Kind::Flag},
        {"U2FilterInstalled", kDock, "0", Kind::Flag},
        {"U2FilterLoaded", kDock, "0", Kind::Flag},
        {"U3FilterInstalled", kDock, "0", Kind::Flag},
        {"U3FilterLoaded", kDock, "0", Kind::Flag},
        {"Hub1Enabled", kDock, "1", Kind::Flag},
        {"Hub2Enabled", kDock, "1", Kind::Flag},
        {"LanEnabled", kDock, "1", Kind::Flag},
        {"TbtEnabled", kDock, "1", Kind::Flag},
        {"XhciEnabled", kDock, "1", Kind::Flag},
        {"Resetting", kDock, "", Kind::Internal},
        {"Reset.Time", kTimes, "20", Kind::Seconds},
    };
    // One "<Tool>.Time" per tool; %g prints its default, so 8 becomes "8" and 1.5 becomes "1.5".
    for (const ToolInfo& t : Tools())
        keys.push_back({std::string(t.name) + ".Time", kTimes, FmtA("%g", t.defaultSeconds), Kind::Seconds});
    // Fault keys default to empty and Defaults never writes them, so an absent fault reads as "".
    keys.push_back({"Lost", kFaults, "", Kind::Flag});
    keys.push_back({"DpZeroReadings", kFaults, "", Kind::Count});
    keys.push_back({"McuInvalidReadings", kFaults, "", Kind::Count});
    keys.push_back({"SpeedCheck2Codes", kFaults, "", Kind::Codes});
    keys.push_back({"SpeedCheck3Codes", kFaults, "", Kind::Codes});
    keys.push_back({"DpRead.Form", kFaults, "", Kind::DpForm});
    // Each tool gets five fault keys, for example "McuWrite.ExitCode", "McuWrite.Fail",
    // "McuWrite.Hang", "McuWrite.File" and "McuWrite.Runs".
    for (const ToolInfo& t : Tools()) {
        const std::string n = t.name;
        keys.push_back({n + ".ExitCode", kFaults, "", Kind::ExitCode});
        keys.push_back({n + ".Fail", kFaults, "", Kind::Flag});
        keys.push_back({n + ".Hang", kFaults, "", Kind::Seconds});
        keys.push_back({n + ".File", kFaults, "", Kind::FileFault});
        keys.push_back({n + ".Runs", kFaults, "", Kind::Count});
    }
    return keys;
}

const std::vector<KeyDef>& Keys() {
    // Built once on first use and never changed, so the pointers FindKey returns stay valid.
    static const std::vector<KeyDef> keys = MakeKeys();
    return keys;
}

// A linear scan in any case, so "mcu" finds "Mcu"; callers use k->key when they need the table's
// spelling.
const KeyDef* FindKey(std::string_view key) {
    for (const auto& k : Keys())
        if (EqualsNoCase(k.key, key))
            return &k;
    return nullptr;
}

std::optional<int64_t> ParseInt(std::string_view text) {
    int64_t v = 0;
    // The whole text must be consumed: "-3" gives -3, while "", "12 " and "+12" give nothing.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return v;
}

std::optional<double> ParseSeconds(std::string_view text) {
    const std::string s(text);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // Accepts 0 up to one year (31,536,000 seconds); the test !(v >= 0) also rejects NaN. strtod
    // skips leading whitespace, so " 5" passes.
    if (s.empty() || end != s.c_str() + s.size() || !(v >= 0) || v > 86400.0 * 365)
        return std::nullopt;
    return v;
}

bool IsHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

const std::vector<ToolInfo>& Tools() {
    // The seconds are the defaults of the "<Tool>.Time" keys.
    static const std::vector<ToolInfo> tools = {
        {"Afd", 8},      {"Dud", 20},        {"SpeedCheck2", 3}, {"SpeedCheck3", 2},  {"McuRead", 1},
        {"McuWrite", 1}, {"McuProgram", 15}, {"Reload", 3},      {"TbtEnum", 3},      {"TbtProgram", 60},
        {"DpRead", 2},   {"DpProgram", 12},  {"AudioRead", 2},   {"AudioProgram", 8},
    };
    return tools;
}

VersionSet DefaultDockVersions() {
    return {"0102", "0102", "1.20", "1.2.03", "1.2.03", "1.02.003", "43.00", "1.0.5"};
}

VersionSet DefaultPackageVersions() {
    // Each version is one step above the matching dock default.
    return {"0103", "0103", "1.21", "1.2.04", "1.2.04", "1.02.004", "44.00", "1.0.6"};
}

// Only Dock and Times keys get defaults written.
DockState DockState::Defaults() {
    DockState s;
    for (const auto& k : Keys())
        if (k.section != kFaults)
            s.doc_.Set(k.section, k.key, k.defaultValue);
    s.doc_.Get(kFaults);
    return s;
}

std::optional<DockState> DockState::Load(const Pc& pc) {
    // Returns nothing only when dock.ini cannot be read; its content is parsed without being
    // checked.
    const auto text = ReadWholeFile(pc.DockIni());
    if (!text)
        return std::nullopt;
    DockState s;
    s.doc_ = IniDoc::Parse(*text);
    return s;
}

bool DockState::Save(const Pc& pc) const {
    return ReplaceFile(pc.DockIni(), doc_.Serialize());
}

std::string DockState::Get(std::string_view key) const {
    for (const auto& s : doc_.Sections())
        if (auto v = s.Value(key))
            return *v;
    if (const KeyDef* k = FindKey(key))
        return k->defaultValue;
    return "";
}

int64_t DockState::GetInt(std::string_view key, int64_t defaultValue) const {
    return ParseInt(Get(key)).value_or(defaultValue);
}

// An existing entry is updated in whichever section holds it, under the table's spelling. A new
// known key goes to its table section, and an unknown key goes to Faults.
void DockState::Set(std::string_view key, std::string_view value) {
    const KeyDef* k = FindKey(key);
    for (auto& s : doc_.Sections())
        if (s.Find(key)) {
            s.Set(k ? std::string_view(k->key) : key, value);
            return;
        }
    doc_.Set(k ? k->section : kFaults, k ? std::string_view(k->key) : key, value);
}

// The key is removed from every section, after which Get falls back on the table default.
void DockState::Erase(std::string_view key) {
    for (auto& s : doc_.Sections())
        s.Erase(key);
}

bool DockState::Present() const {
    return Flag("Attached") && !Flag("Lost") && Get("Resetting").empty();
}

// Called with "Reset", it reads "Reset.Time". A value that does not parse or is out of range gives
// 1 second.
double DockState::Seconds(std::string_view tool) const {
    return ParseSeconds(Get(std::string(tool) + ".Time")).value_or(1);
}

std::array<uint8_t, 2> DockState::McuBytes() const {
    // A value that does not parse reads as two zero bytes.
    return ParseMcu(Get("Mcu")).value_or(std::array<uint8_t, 2>{});
}

PdBytes DockState::Pd(std::string_view key) const {
    return ParsePd(Get(key)).value_or(PdBytes{});
}

std::vector<std::pair<std::string, std::string>> DockState::Listing() const {
    // All PD values in the listing share one long or short form, taken from the MCU's second byte.
    const bool longForm = PdLongForm(McuBytes()[1]);
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& s : doc_.Sections())
        for (const auto& e : s.entries) {
            if (e.key.empty())
                continue;
            std::string value = e.value;
            if (EqualsNoCase(e.key, "Mcu")) {
                if (auto b = ParseMcu(value))
                    value = McuReading(*b);
            } else if (EqualsNoCase(e.key, "Pd1") || EqualsNoCase(e.key, "Pd2") ||
                       EqualsNoCase(e.key, "Pd1Pending") || EqualsNoCase(e.key, "Pd2Pending")) {
                if (auto b = ParsePd(value))
                    value = PdReading(*b, longForm);
            }
            out.emplace_back(e.key, value);
        }
    return out;
}

std::optional<uint32_t> ParseExitCode(std::string_view text) {
    // "0x1F" gives 31; after the prefix only hex digits may follow, and at least one is required.
    if (text.starts_with("0x") || text.starts_with("0X")) {
        uint32_t v = 0;
        text.remove_prefix(2);
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
        if (text.empty() || ec != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return v;
    }
    const auto v = ParseInt(text);
    // Decimal values from INT32_MIN to UINT32_MAX are accepted, and negatives wrap modulo 2^32, so
    // "-1" gives 4294967295.
    if (!v || *v < INT32_MIN || *v > UINT32_MAX)
        return std::nullopt;
    return static_cast<uint32_t>(*v);
}

// Returns "" when the value is accepted, possibly after rewriting it into canonical form, and an
// error text otherwise; unknown keys are always rejected.
std::string CheckSetting(std::string_view key, std::string& value) {
    const KeyDef* k = FindKey(key);
    if (!k)
        return FmtA("unknown key %s", key);
    const std::string bad = FmtA("bad value for %s: %s", k->key, value);
    // Empty is allowed only for Faults keys and the two OrEmpty kinds; for a Faults key an empty
    // value means no fault.
    const bool emptyAllowed =
        k->section == kFaults || k->kind == Kind::PdOrEmpty || k->kind == Kind::TbtOrEmpty;
    if (value.empty())
        return emptyAllowed ? "" : bad;
    switch (k->kind) {
    case Kind::Flag:
        return value == "0" || value == "1" ? "" : bad;
    case Kind::Count: {
        const auto v = ParseInt(value);
        return v && *v >= 0 ? "" : bad;
    }
    case Kind::Hub:
        if (value.size() != 4 || !std::all_of(value.begin(), value.end(), IsHex))
            return bad;
        // "0a1f" is accepted and becomes "0A1F".
        for (char& c : value)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return "";
    case Kind::Mcu: {
        const auto b = ParseMcu(value);
        if (!b)
            return bad;
        value = McuText(*b);
        return "";
    }
    case Kind::Pd:
    case Kind::PdOrEmpty: {
        const auto b = ParsePd(value);
        if (!b)
            return bad;
        value = PdText(*b);
        return "";
    }
    case Kind::Tbt:
    case Kind::TbtOrEmpty: {
        const auto v = ParseTbt(value);
        if (!v)
            return bad;
        value = TbtText(*v);
        return "";
    }
    case Kind::DpHub:
        // Any text of at most 11 characters is accepted.
        return value.size() <= 11 ? "" : bad;
    case Kind::Word:
        return value.find_first_of(" \t") == std::string::npos ? "" : bad;
    case Kind::Mac: {
        if (value.size() != 17)
            return bad;
        for (size_t i = 0; i < value.size(); ++i) {
            // Positions 2, 5, 8, 11 and 14 must be '-' and all others hex digits, which are
            // upper-cased in place.
            if (i % 3 == 2 ? value[i] != '-' : !IsHex(value[i]))
                return bad;
            value[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(value[i])));
        }
        return "";
    }
    case Kind::Internal:
        return "";
    case Kind::Seconds:
        return ParseSeconds(value) ? "" : bad;
    case Kind::ExitCode:
        return ParseExitCode(value) ? "" : bad;
    case Kind::FileFault:
        return value == "ok" || value == "none" || value == "corrupt" || value == "truncated" ? "" : bad;
    case Kind::Codes: {
        // "5, 0x10" passes, and so does "1," because the text after a final comma is empty. ",1"
        // fails on its empty first entry.
        std::string_view rest = value;
        while (!rest.empty()) {
            const size_t comma = rest.find(',');
            if (!ParseExitCode(Trim(rest.substr(0, comma))))
                return bad;
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
        return "";
    }
    case Kind::DpForm:
        return value == "ver" || value == "plain" || value == "ver-backslash" || value == "backslash" ? ""
                                                                                                      : bad;
    }
    return bad;
}

// Sets the control lines to their table defaults (LP_CTL off, BC_CTL up, power on), reloads each
// filter from its installed flag and moves staged versions into place.
void ApplyDockRestart(DockState& state) {
    state.Set("LpCtl", "0");
    state.Set("BcCtl", "1");
    state.Set("DpAudioPower", "1");
    state.Set("U2FilterLoaded", state.Get("U2FilterInstalled"));
    state.Set("U3FilterLoaded", state.Get("U3FilterInstalled"));
    for (const char* key : {"Tbt", "Pd1", "Pd2"}) {
        const std::string pending = std::string(key) + "Pending";
        // Only non-empty pending values move, and each is cleared after it moves, so a second
        // restart changes nothing.
        if (!state.Get(pending).empty()) {
            state.Set(key, state.Get(pending));
            state.Set(pending, "");
        }
    }
}

} // namespace zsim
