#pragma once
// What a trial reads back from the simulated PC and the package, and the checks made on it.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zcamp {

// The outcome columns of the table; a trial with none of them is "ok".
enum class Finding {
    LostSetting,
    DeviceLeftOff,
    BackupKeyLeft,
    BadExitCode,
    BadFirmware,
    BadLog,
    BadProfile,
    Hung,
    RequestLeft,
    SleptMidUpdate,
};
const std::vector<Finding>& AllFindings();
const char* FindingName(Finding finding);

struct Problem {
    Finding finding;
    std::string detail;
};

// The user's settings that an update may change for its duration and must give back.
struct Settings {
    std::map<std::string, std::string> values; // "USB selective suspend AC" -> "1", ...
};
Settings ReadSettings(const std::string& pcRoot);
// Everything that differs; the dock's devices count as "device left off", the rest as lost.
void CompareSettings(const Settings& before, const Settings& after, std::vector<Problem>& problems);

// Keys left below HKCU\SOFTWARE\Brenmar\TY-DOCK-FWUPDATE (the PWRUSB backup and any other record
// of a run's changes); a run that reached its end leaves none.
std::vector<std::string> BackupKeysLeft(const std::string& pcRoot);

// Exit-code failure bits of the components that are not at their package version (Thunderbolt
// and PD count as updated when the new versions wait for the dock's restart). Firmware that is
// neither the dock's old nor the package's version is reported.
uint16_t ComponentsNotUpdated(const std::string& pcRoot, std::vector<Problem>& problems);

// An update run's exit code against the components it left behind. skippedBits are components
// the updater skipped by design (a Thunderbolt NVM that could not be read).
void CheckExitCode(uint32_t exitCode, uint16_t notUpdated, uint16_t skippedBits,
                   std::vector<Problem>& problems);

// The updater's debug logs in the package folder: UTF-16LE with the byte order mark.
void CheckDebugLogs(const std::string& packageDir, std::vector<Problem>& problems);
// Whether some debug log of the package holds text (ASCII).
bool DebugLogsMention(const std::string& packageDir, const std::string& text);

// Every INI file of the PC and the package still parses: sections, keys and comments only, and
// the registry's values in their typed form.
void CheckProfiles(const std::string& pcRoot, const std::string& packageDir, std::vector<Problem>& problems);

// Dock state: on the bus (attached, not lost, not restarting).
bool DockOnBus(const std::string& pcRoot);

// A run's journal (the lines it added): every power request the updater set is cleared before the
// updater ends by itself. A killed updater's request ends with it.
void CheckPowerRequests(const std::string& runJournal, std::vector<Problem>& problems);
// A run's journal: the PC would have gone to sleep between the first and the last firmware the run
// wrote before the updater ended.
bool SleptMidUpdate(const std::string& runJournal);

} // namespace zcamp
