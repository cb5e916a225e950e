#pragma once
// The faults a trial can meet, one per trial, drawn from everything the simulated PC and the
// emulated dock can do wrong.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zcamp {

// A small generator of its own, so that a seed means the same trial on every build.
class Rng {
  public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next();
    uint64_t Below(uint64_t n) { return n ? Next() % n : 0; }
    bool Chance(unsigned percent) { return Below(100) < percent; }
    template <typename T> const T& Pick(const std::vector<T>& items) { return items[Below(items.size())]; }

  private:
    uint64_t state_;
};

enum class FaultKind {
    None,
    ToolFails,
    ToolExitCode,
    ToolHangs,
    ToolNoFile,
    ToolTruncatedFile,
    ToolBinaryFile,
    DockUnplugged,
    DockLost,
    DeviceSwitch,
    RegistrySwitch,
    PowerSwitch,
    PrivilegeSwitch,
    PowerShellSilent,
    PowerShellPolicySilent,
    PowerShellHang,
    PowerShellMissing,
    PowerShellPutFails,
    PowerShellPolicyLocked,
    UpdaterKilled,
    // The PC's battery and its sleep.
    BatteryLow,
    BatteryDrains,
    BatteryUnreadable,
    SleepRequestFails,
};

// Every kind in table order, and its name in the table.
const std::vector<FaultKind>& AllFaultKinds();
const char* KindName(FaultKind kind);

struct Fault {
    FaultKind kind = FaultKind::None;
    std::string detail; // for people: what exactly goes wrong, and when

    std::vector<std::string> dockSettings; // `zentor-sim dock set` pairs made before the run
    std::string machineSection = "Faults"; // the machine.ini section of machineKey
    std::string machineKey;                // machine.ini key set to machineValue when the fault strikes
    std::string machineValue;
    std::vector<std::string> battery; // machine.ini [Battery] pairs made before the run
    // The journal line of the run (counted from its start) at which the fault strikes; 0 from
    // the start. Dock faults, kills and late machine faults use it.
    int onsetLine = 0;
    // Unplugged dock: the journal line at which it is plugged back in; 0 after the run.
    int replugLine = 0;
    // The fault can take away the means to restore during the run, or to tell that a restore
    // worked (a refused registry or power write, a device that cannot be switched, a PowerShell
    // that is missing or fails, the dock gone, the updater killed): the campaign clears it and the
    // PC gets a follow-up run, after which the checks apply.
    bool followUp = false;
    std::string followUpCommand; // e.g. "1 /s"
};

// The name on the command line: the table's name with dashes for blanks ("updater-killed").
std::string KindSlug(FaultKind kind);

// The kinds added after the campaign's seeds were first published (PowerShell's failing Put and
// locked policy, the battery and sleep faults), which have a draw of their own (see DrawFault).
const std::vector<FaultKind>& LaterFaultKinds();

// only: draw from that kind alone (the rest of the draw is the same as without it). The battery and
// sleep faults come from a second generator seeded by seed, so that adding them left the other
// trials of a seed as they were.
Fault DrawFault(Rng& rng, uint64_t seed, const std::string& trialCommand,
                std::optional<FaultKind> only = std::nullopt);

} // namespace zcamp
