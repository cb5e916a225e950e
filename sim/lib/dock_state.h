#pragma once
// The emulated dock's state file (dock.ini in the PC folder): the chips' versions and lines, the
// PC's hub filter driver, the tools' run times and the faults a tester asks for.
#include "sim/lib/ini_doc.h"
#include "sim/lib/pc_files.h"
#include "sim/lib/versions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zsim {

// The emulated tools, by the names their state keys use (e.g. "McuRead.Time", "DpProgram.ExitCode").
struct ToolInfo {
    const char* name;
    double defaultSeconds;
};
const std::vector<ToolInfo>& Tools();

// The versions new-pc gives the dock, and the ones new-package declares by default (newer).
struct VersionSet {
    std::string usbHub1, usbHub2, mcu, pd1, pd2, dpHub, tbt, audio;
};
VersionSet DefaultDockVersions();
VersionSet DefaultPackageVersions();

class DockState {
  public:
    static DockState Defaults();
    // Nothing when the PC has no dock.ini.
    static std::optional<DockState> Load(const Pc& pc);
    bool Save(const Pc& pc) const;

    // Values of any section, by key; "" when missing.
    std::string Get(std::string_view key) const;
    int64_t GetInt(std::string_view key, int64_t defaultValue) const;
    bool Flag(std::string_view key) const { return GetInt(key, 0) != 0; }
    void Set(std::string_view key, std::string_view value);
    void Erase(std::string_view key);

    // The dock is on the bus: attached, not lost, not restarting.
    bool Present() const;
    // A tool's run time in PC seconds.
    double Seconds(std::string_view tool) const;
    std::array<uint8_t, 2> McuBytes() const;
    PdBytes Pd(std::string_view key) const; // "Pd1" or "Pd2"

    // Every key with the value `dock get` shows: Mcu, Pd1 and Pd2 in the forms the updater reads.
    std::vector<std::pair<std::string, std::string>> Listing() const;

  private:
    IniDoc doc_;
};

// Checks a `dock set` pair; returns an error text, or "" with value put in its stored form.
std::string CheckSetting(std::string_view key, std::string& value);

// Parses a decimal or 0x-hex exit code (a negative decimal wraps to 32 bits).
std::optional<uint32_t> ParseExitCode(std::string_view text);

// What a dock restart does to the state: lines back to their power-on levels, the hub filter
// driver attached again, pending Thunderbolt and PD images active.
void ApplyDockRestart(DockState& state);

} // namespace zsim
