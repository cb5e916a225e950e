/*
 * Reads the simulated PC's files before and after a trial's run and turns what changed or is
 * malformed into Problem records, each of one Finding kind. ReadSettings takes a snapshot of power
 * values, PowerShell policies, RTD3 and device states from machine.ini, and from dock.ini for
 * devices off the bus, so that CompareSettings can set two snapshots side by side. The other
 * checks test the dock's firmware versions against the exit code, the updater's record keys left
 * in registry.ini, the debug logs' UTF-16LE encoding, the shape of every INI file, and the run
 * journal's power requests and sleep messages. Every check only appends to the caller's problem
 * list.
 */
#include "sim/campaign/pc_checks.h"

#include "sim/lib/dock_state.h"
#include "sim/lib/ini_doc.h"
#include "sim/lib/pc_files.h"
#include "sim/lib/versions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace zcamp {
namespace {

// With ".AC" or ".DC" appended, these two texts are the keys ReadSettings reads in the [Power] and
// [PowerInEffect] sections.
constexpr const char* kSuspendKey =
    "{2a737441-1930-4402-8d77-b2bebba308a3}.{48e6b7a6-50f5-4782-a5d4-53bb8f07e226}";
constexpr const char* kSleepKey =
    "{238c9fa8-0aad-41ed-83f4-97be242c8f20}.{29f6c1db-86da-48c5-9fdb-f2b67b1f44da}";
// Journal lines are matched with this prefix, so only the updater's own messages count.
constexpr const char* kUpdater = "Zentor_FwUpdate: ";
// The updater's records of what a run changed (PWRUSB, DEVICES) live below this key.
constexpr const char* kRecordKey = "HKCU\\SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE";

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Hex(uint32_t value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, value);
    return buffer;
}

zsim::IniDoc LoadIni(const std::string& path) {
    return zsim::IniDoc::Parse(zsim::ReadWholeFile(path).value_or(""));
}

// An empty value counts as absent: "Key=" gives otherwise, not an empty text; other values come
// back trimmed.
std::string ValueOr(const zsim::IniSection* section, const char* key, const char* otherwise) {
    if (!section)
        return otherwise;
    const auto value = section->Value(key);
    return value && !value->empty() ? zsim::Trim(*value) : otherwise;
}

// The lines of a journal text that contain a text, by their index.
std::vector<size_t> LinesWith(const std::vector<std::string>& lines, const std::string& text) {
    std::vector<size_t> found;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos)
            found.push_back(i);
    return found;
}

// A trailing newline adds no empty last line: "a\nb\n" gives two lines, "a\nb" too.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    for (size_t end; (end = text.find('\n', pos)) != std::string::npos; pos = end + 1)
        lines.push_back(text.substr(pos, end - pos));
    if (pos < text.size())
        lines.push_back(text.substr(pos));
    return lines;
}

// The components as the exit code names them.
struct Component {
    const char* key;
    uint16_t bit;
    const char* name;
};
// Several components share one bit: both USB hubs report 0x8010, and Tbt, Pd1 and Pd2 report
// 0x8040. The low 15 bits name the components, and names are listed once each even when their bit
// occurs twice.
constexpr Component kComponents[] = {
    {"Audio", 0x8001, "audio"},        {"Mcu", 0x8002, "MCU"},
    {"DpHub", 0x8004, "DP hub"},       {"UsbHub1", 0x8010, "USB hubs"},
    {"UsbHub2", 0x8010, "USB hubs"},   {"Tbt", 0x8040, "Thunderbolt+PD"},
    {"Pd1", 0x8040, "Thunderbolt+PD"}, {"Pd2", 0x8040, "Thunderbolt+PD"},
};

std::string VersionOf(const zsim::VersionSet& v, std::string_view key) {
    if (key == "UsbHub1")
        return v.usbHub1;
    if (key == "UsbHub2")
        return v.usbHub2;
    if (key == "Mcu")
        return v.mcu;
    if (key == "Pd1")
        return v.pd1;
    if (key == "Pd2")
        return v.pd2;
    if (key == "DpHub")
        return v.dpHub;
    if (key == "Tbt")
        return v.tbt;
    // Every other key, Audio included, falls through to the audio version.
    return v.audio;
}

// Two version texts of one component name the same firmware.
bool SameVersion(std::string_view key, const std::string& a, const std::string& b) {
    // The parsed values are compared only when the first text parses, so two texts that both fail
    // to parse do not count as the same firmware.
    if (key == "Mcu")
        return zsim::ParseMcu(a) && zsim::ParseMcu(a) == zsim::ParseMcu(b);
    if (key.starts_with("Pd"))
        return zsim::ParsePd(a) && zsim::ParsePd(a) == zsim::ParsePd(b);
    if (key == "Tbt")
        return zsim::ParseTbt(a) && zsim::ParseTbt(a) == zsim::ParseTbt(b);
    // Other components compare as plain text, ignoring case.
    return zsim::EqualsNoCase(a, b);
}

// Bytes of a profile or log file as ASCII text: UTF-16LE (with its mark) or UTF-8; other
// characters become '?'.
std::string AsciiText(const std::string& bytes) {
    std::string text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // A trailing odd byte is dropped; every unit at 0x80 or above, surrogates included,
        // becomes '?', so a surrogate pair gives two.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const unsigned unit =
                static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
            text += unit < 0x80 ? static_cast<char>(unit) : '?';
        }
        return text;
    }
    // A UTF-8 mark is skipped, and every byte at 0x80 or above, each byte of a multibyte character
    // among them, becomes '?'.
    const size_t skip = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    for (size_t i = skip; i < bytes.size(); ++i)
        text += static_cast<unsigned char>(bytes[i]) < 0x80 ? bytes[i] : '?';
    return text;
}

// What is wrong with one UTF-16LE log file; "" when nothing.
std::string LogProblem(const std::string& bytes) {
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xFE)
        return bytes.empty() ? "empty, no byte order mark" : "no UTF-16LE byte order mark";
    if (bytes.size() % 2 != 0)
        return "odd length " + std::to_string(bytes.size());
    bool highPending = false;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const unsigned unit =
            static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (unit == 0)
            return "NUL character at byte " + std::to_string(i);
        // A low surrogate must directly follow a high one: D83D DE00 passes, DE00 alone fails
        // here.
        if (low && !highPending)
            return "lone low surrogate at byte " + std::to_string(i);
        if (highPending && !low)
            return "lone high surrogate before byte " + std::to_string(i);
        // Reset after each unit, since a low unit sets high to false.
        highPending = high;
    }
    return highPending ? "ends inside a surrogate pair" : "";
}

bool IsDebugLog(const std::string& name) {
    const std::string lower = Lower(name);
    // Compared in lower case: debug.log, or any name ending in _update.log or _reset.log.
    return lower == "debug.log" || lower.ends_with("_update.log") || lower.ends_with("_reset.log");
}

// What is wrong with one INI text; "" when nothing. registry: the values must be typed.
std::string ProfileProblem(const std::string& bytes, bool registry) {
    // NUL bytes are allowed only after the UTF-16LE mark, where each ASCII character carries a
    // zero byte.
    if (bytes.find('\0') != std::string::npos &&
        !(bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE'))
        return "NUL bytes in an 8-bit file";
    const std::string text = AsciiText(bytes);
    size_t number = 0;
    bool inSection = false;
    // pos <= size makes the text after the last newline a line too, so the line numbers count from
    // 1 as an editor shows them.
    for (size_t pos = 0; pos <= text.size();) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = zsim::Trim(text.substr(pos, end - pos));
        ++number;
        pos = end + 1;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.find('\0') != std::string::npos)
            return where + "NUL character";
        if (line[0] == '[') {
            // A header needs at least one character between the brackets: "[]" fails, "[A]"
            // passes.
            if (line.back() != ']' || line.size() < 3)
                return where + "broken section header \"" + line + "\"";
            inSection = true;
            continue;
        }
        // Any other non-comment line needs a non-blank name before an '='.
        const size_t eq = line.find('=');
        if (eq == std::string::npos || zsim::Trim(line.substr(0, eq)).empty())
            return where + "neither section, key nor comment: \"" + line.substr(0, 60) + "\"";
        // In registry.ini every value must sit under a [key] header and carry a type: dword: with
        // decimal or 0x-hex digits, sz: or expand_sz:. So "dword:31" and "dword:0x1F" pass, while
        // "dword:0x" and "dword:-1" fail.
        if (!inSection && registry)
            return where + "value outside a key";
        if (registry) {
            const std::string data = line.substr(eq + 1);
            if (data.starts_with("dword:")) {
                const std::string n = zsim::Trim(data.substr(6));
                const bool hex =
                    n.starts_with("0x") && n.size() > 2 && std::all_of(n.begin() + 2, n.end(), [](char c) {
                        return std::isxdigit(static_cast<unsigned char>(c));
                    });
                const bool dec = !n.empty() && std::all_of(n.begin(), n.end(), [](char c) {
                    return std::isdigit(static_cast<unsigned char>(c));
                });
                if (!hex && !dec)
                    return where + "bad dword \"" + data + "\"";
            } else if (!data.starts_with("sz:") && !data.starts_with("expand_sz:")) {
                return where + "untyped value \"" + line.substr(0, 60) + "\"";
            }
        }
    }
    return "";
}

void CheckIniTree(const fs::path& folder, bool recursive, std::vector<Problem>& problems) {
    std::error_code ec;
    std::vector<fs::path> files;
    if (recursive) {
        // An iteration error sets ec and ends the walk; the files found up to then are still
        // checked.
        for (auto it = fs::recursive_directory_iterator(folder, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file(ec) && Lower(it->path().extension().string()) == ".ini")
                files.push_back(it->path());
    } else {
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (entry.is_regular_file(ec) && Lower(entry.path().extension().string()) == ".ini")
                files.push_back(entry.path());
    }
    for (const fs::path& file : files) {
        const std::string problem = ProfileProblem(zsim::ReadWholeFile(file.string()).value_or(""),
                                                   file.filename() == "registry.ini");
        if (!problem.empty())
            problems.push_back({Finding::BadProfile, file.string() + ": " + problem});
    }
}

} // namespace

const std::vector<Finding>& AllFindings() {
    static const std::vector<Finding> findings = {
        Finding::LostSetting, Finding::DeviceLeftOff,  Finding::BackupKeyLeft, Finding::BadExitCode,
        Finding::BadFirmware, Finding::BadLog,         Finding::BadProfile,    Finding::Hung,
        Finding::RequestLeft, Finding::SleptMidUpdate,
    };
    return findings;
}

const char* FindingName(Finding finding) {
    switch (finding) {
    case Finding::LostSetting:
        return "lost setting";
    case Finding::DeviceLeftOff:
        return "device left off";
    case Finding::BackupKeyLeft:
        return "backup key left";
    case Finding::BadExitCode:
        return "bad exit code";
    case Finding::BadFirmware:
        return "bad firmware";
    case Finding::BadLog:
        return "bad log";
    case Finding::BadProfile:
        return "bad profile";
    case Finding::Hung:
        return "hung";
    case Finding::RequestLeft:
        return "request left";
    case Finding::SleptMidUpdate:
        return "slept mid-update";
    }
    return "?";
}

// Missing values take fixed defaults (suspend 1, sleep 0, policy Undefined, device and RTD3 1), so
// a key that is removed and a key at its default compare as equal.
Settings ReadSettings(const std::string& pcRoot) {
    const zsim::Pc pc(pcRoot);
    const zsim::IniDoc machine = LoadIni(pc.MachineIni());
    Settings s;
    const zsim::IniSection* power = machine.Find("Power");
    s.values["USB selective suspend AC"] = ValueOr(power, (std::string(kSuspendKey) + ".AC").c_str(), "1");
    s.values["USB selective suspend DC"] = ValueOr(power, (std::string(kSuspendKey) + ".DC").c_str(), "1");
    // What the PC acts on, as the last apply of the scheme left it.
    const zsim::IniSection* inEffect = machine.Find("PowerInEffect");
    for (const char* side : {"AC", "DC"}) {
        const std::string suspend = std::string(kSuspendKey) + "." + side;
        const std::string sleep = std::string(kSleepKey) + "." + side;
        // The in-effect values fall back to the stored [Power] value, then to the default, so a
        // scheme that was never applied reads as what is stored.
        s.values[std::string("USB selective suspend ") + side + " in effect"] =
            ValueOr(inEffect, suspend.c_str(), ValueOr(power, suspend.c_str(), "1").c_str());
        s.values[std::string("sleep after (s) ") + side + " in effect"] =
            ValueOr(inEffect, sleep.c_str(), ValueOr(power, sleep.c_str(), "0").c_str());
    }
    const zsim::IniSection* shell = machine.Find("PowerShell");
    s.values["execution policy CurrentUser"] = ValueOr(shell, "CurrentUserPolicy", "Undefined");
    s.values["execution policy LocalMachine"] = ValueOr(shell, "LocalMachinePolicy", "Undefined");
    bool lan = false, xhci = false;
    for (const zsim::IniSection& section : machine.Sections()) {
        // An RTD3 entry is named by the section's Name value, or else by the section name itself.
        if (section.name.starts_with("PowerDevice."))
            s.values["RTD3 of " + ValueOr(&section, "Name", section.name.c_str())] =
                ValueOr(&section, "Enable", "1");
        const std::string role = ValueOr(&section, "Role", "");
        if (section.name.starts_with("Device.") && (role == "Lan" || role == "Xhci")) {
            s.values["device " + role] = ValueOr(&section, "Enabled", "1");
            (role == "Lan" ? lan : xhci) = true;
        }
    }
    // A dock away from the bus keeps, in its own state, what its devices will come back as.
    if (!lan || !xhci) {
        // dock.ini is read only for a role missing from machine.ini, so the values of devices on
        // the bus always come from machine.ini.
        const zsim::IniDoc dock = LoadIni(pc.DockIni());
        const zsim::IniSection* d = dock.Find("Dock");
        if (!lan)
            s.values["device Lan"] = ValueOr(d, "LanEnabled", "1");
        if (!xhci)
            s.values["device Xhci"] = ValueOr(d, "XhciEnabled", "1");
    }
    return s;
}

void CompareSettings(const Settings& before, const Settings& after, std::vector<Problem>& problems) {
    // Only names present before are compared, and a name gone afterwards reads as "(missing)". A
    // device that changed counts as DeviceLeftOff and anything else as LostSetting, e.g. "device
    // Lan was 1, is 0".
    for (const auto& [name, value] : before.values) {
        const auto it = after.values.find(name);
        const std::string now = it == after.values.end() ? "(missing)" : it->second;
        if (now == value)
            continue;
        const bool device = name.starts_with("device ");
        problems.push_back(
            {device ? Finding::DeviceLeftOff : Finding::LostSetting, name + " was " + value + ", is " + now});
    }
}

std::vector<std::string> BackupKeysLeft(const std::string& pcRoot) {
    const zsim::IniDoc registry = LoadIni(pcRoot + "/registry.ini");
    const std::string key = Lower(kRecordKey);
    std::vector<std::string> left;
    for (const zsim::IniSection& section : registry.Sections()) {
        const std::string name = zsim::Trim(section.name);
        // Matches the record key itself or any key below it, ignoring case, after trimming the
        // section name.
        if (Lower(name) == key || Lower(name).starts_with(key + "\\"))
            left.push_back(name);
    }
    return left;
}

// Returns the OR of the exit-code bits of the components that do not run the new version. An old
// Pd2 with a new Tbt and Pd1 still sets 0x8040. A version that is neither old nor new is also
// reported as BadFirmware.
uint16_t ComponentsNotUpdated(const std::string& pcRoot, std::vector<Problem>& problems) {
    const auto state = zsim::DockState::Load(zsim::Pc(pcRoot));
    if (!state) {
        problems.push_back({Finding::BadFirmware, "dock.ini cannot be read"});
        // Without dock state nothing counts as not updated, so CheckExitCode then has nothing to
        // explain.
        return 0;
    }
    const zsim::VersionSet oldSet = zsim::DefaultDockVersions();
    const zsim::VersionSet newSet = zsim::DefaultPackageVersions();
    uint16_t notUpdated = 0;
    for (const Component& c : kComponents) {
        const std::string oldV = VersionOf(oldSet, c.key), newV = VersionOf(newSet, c.key);
        const std::string current = state->Get(c.key);
        const bool isNew = SameVersion(c.key, current, newV);
        if (!isNew && !SameVersion(c.key, current, oldV))
            problems.push_back({Finding::BadFirmware,
                                std::string(c.key) + "=" + current + " is neither " + oldV + " nor " + newV});
        bool pendingNew = false;
        // Thunderbolt and PD components can hold a pending version under key + "Pending"; a new
        // pending version counts as updated.
        if (c.bit == 0x8040) {
            const std::string pending = state->Get(std::string(c.key) + "Pending");
            pendingNew = !pending.empty() && SameVersion(c.key, pending, newV);
            if (!pending.empty() && !pendingNew && !SameVersion(c.key, pending, oldV))
                problems.push_back({Finding::BadFirmware, std::string(c.key) + "Pending=" + pending +
                                                              " is neither " + oldV + " nor " + newV});
        }
        if (!isNew && !pendingNew)
            notUpdated |= c.bit;
    }
    return notUpdated;
}

void CheckExitCode(uint32_t exitCode, uint16_t notUpdated, uint16_t skippedBits,
                   std::vector<Problem>& problems) {
    // Components the caller passes as skipped are excused: notUpdated 0x8011 with skippedBits
    // 0x8010 leaves only audio's bit 0x0001 unexplained.
    const uint16_t unexplained = static_cast<uint16_t>(notUpdated & ~(skippedBits & 0x7FFF));
    if ((unexplained & 0x7FFF) == 0)
        return;
    std::string names;
    for (const Component& c : kComponents)
        if ((unexplained & c.bit & 0x7FFF) && names.find(c.name) == std::string::npos)
            names += std::string(names.empty() ? "" : ", ") + c.name;
    if (exitCode == 0x1001)
        return; // the general failure: the run ended before it could name components
    // An exit code with 0x8000 set must carry the bit of every unexplained component: with audio
    // unexplained, 0x8002 reports audio as missing, while 0x8003 passes.
    if (exitCode & 0x8000) {
        const uint16_t missing = static_cast<uint16_t>(unexplained & ~exitCode & 0x7FFF);
        if (missing == 0)
            return;
        std::string missed;
        for (const Component& c : kComponents)
            if ((missing & c.bit & 0x7FFF) && missed.find(c.name) == std::string::npos)
                missed += std::string(missed.empty() ? "" : ", ") + c.name;
        problems.push_back({Finding::BadExitCode, "exit code " + Hex(exitCode, 4) + " does not name " +
                                                      missed + " (not updated: " + names + ")"});
        return;
    }
    // Any other code, 0 included, is wrong while some component remains unexplained.
    problems.push_back(
        {Finding::BadExitCode, "exit code " + Hex(exitCode, 4) + " while not updated: " + names});
}

void CheckDebugLogs(const std::string& packageDir, std::vector<Problem>& problems) {
    std::error_code ec;
    // Only the package folder's top level is searched; a folder that cannot be listed yields no
    // problem.
    for (const auto& entry : fs::directory_iterator(packageDir, ec)) {
        if (!entry.is_regular_file(ec) || !IsDebugLog(entry.path().filename().string()))
            continue;
        const std::string problem = LogProblem(zsim::ReadWholeFile(entry.path().string()).value_or(""));
        if (!problem.empty())
            problems.push_back({Finding::BadLog, entry.path().filename().string() + ": " + problem});
    }
}

bool DebugLogsMention(const std::string& packageDir, const std::string& text) {
    std::error_code ec;
    // The logs are searched as ASCII text, where every non-ASCII character has become '?', so only
    // ASCII search text can match.
    for (const auto& entry : fs::directory_iterator(packageDir, ec))
        if (entry.is_regular_file(ec) && IsDebugLog(entry.path().filename().string()) &&
            AsciiText(zsim::ReadWholeFile(entry.path().string()).value_or("")).find(text) !=
                std::string::npos)
            return true;
    return false;
}

void CheckProfiles(const std::string& pcRoot, const std::string& packageDir, std::vector<Problem>& problems) {
    // The PC folder's top level only, then everything below drive_c and below the package folder.
    CheckIniTree(pcRoot, false, problems);
    CheckIniTree(fs::path(pcRoot) / "drive_c", true, problems);
    CheckIniTree(packageDir, true, problems);
}

bool DockOnBus(const std::string& pcRoot) {
    const auto state = zsim::DockState::Load(zsim::Pc(pcRoot));
    // An unreadable dock.ini counts as a dock off the bus.
    return state && state->Present();
}

void CheckPowerRequests(const std::string& runJournal, std::vector<Problem>& problems) {
    const std::vector<std::string> lines = SplitLines(runJournal);
    // The counts are compared, not their order: two sets followed by two clears pass, and so does
    // a clear that comes before its set.
    const size_t set = LinesWith(lines, std::string(kUpdater) + "power request set").size();
    const size_t cleared = LinesWith(lines, std::string(kUpdater) + "power request cleared").size();
    if (set > cleared)
        problems.push_back({Finding::RequestLeft, std::to_string(set) + " power requests set, " +
                                                      std::to_string(cleared) + " cleared"});
}

bool SleptMidUpdate(const std::string& runJournal) {
    const std::vector<std::string> lines = SplitLines(runJournal);
    // A tool the updater gave up on may still write after the updater ended: that is no longer its
    // update.
    const std::vector<size_t> exited = LinesWith(lines, std::string(kUpdater) + "exit code=");
    // Only lines before the first exit-code line count, or the whole journal when there is none.
    const size_t end = exited.empty() ? lines.size() : exited.front();
    size_t first = lines.size(), last = 0;
    for (const size_t i : LinesWith(lines, " programmed")) {
        if (i >= end)
            break;
        first = std::min(first, i);
        last = i;
    }
    for (const size_t i : LinesWith(lines, std::string(kUpdater) + "the PC would have gone to sleep"))
        if (i > first && i < last)
            return true;
    return false;
}

} // namespace zcamp
