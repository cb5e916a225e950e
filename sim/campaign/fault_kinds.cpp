/*
 * Draws one fault per trial from a seeded generator and turns it into what the simulated PC and
 * dock are given: dock settings for tool faults, a machine.ini key and value switched on from the
 * start or at a journal line, battery pairs made before the run, and whether a follow-up run comes
 * after. DrawFault picks the kind, then fills the details itself or hands them to DrawToolFault or
 * DrawPowerFault, which use Onset for the moment. Every draw takes numbers from the generator in a
 * fixed order, so a seed replays the same trial only as long as that order and the order of every
 * table stay the same.
 */
#include "sim/campaign/fault_kinds.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace zcamp {
namespace {

// The emulated tools and the longest wait the updater gives each (PC seconds); it gives up
// after twenty times that.
struct ToolWait {
    const char* tool;
    // The updater's hang limit for the tool is twenty times this value; 30 gives 600 PC seconds.
    int expectedSeconds;
};
// Pick indexes into this table, so reordering or inserting an entry changes which tool every seed
// draws.
const std::vector<ToolWait>& ToolWaits() {
    static const std::vector<ToolWait> tools = {
        {"Afd", 20},     {"Dud", 30},        {"SpeedCheck2", 30}, {"SpeedCheck3", 30},  {"McuRead", 3},
        {"McuWrite", 3}, {"McuProgram", 30}, {"Reload", 10},      {"TbtEnum", 10},      {"TbtProgram", 200},
        {"DpRead", 10},  {"DpProgram", 20},  {"AudioRead", 10},   {"AudioProgram", 15},
    };
    return tools;
}

// A full update of every component leaves about this many journal lines; fault moments are drawn
// over it.
constexpr int kRunLines = 100;

struct MachineSwitch {
    const char* key;
    FaultKind kind;
    // Becomes Fault::followUp: when true, a failure of that call can leave the restore undone, so
    // a follow-up run is needed.
    bool blocksRestore;
};
const std::vector<MachineSwitch>& MachineSwitches() {
    // Only entries of the drawn kind are eligible; their order within a kind fixes which entry
    // each seed picks.
    static const std::vector<MachineSwitch> switches = {
        {"OpenDeviceSet_USB", FaultKind::DeviceSwitch, true},
        {"OpenDeviceSet_PCI", FaultKind::DeviceSwitch, true},
        {"GetAdapters", FaultKind::DeviceSwitch, false},
        {"LocateRoot", FaultKind::DeviceSwitch, false},
        {"LocateDevNode", FaultKind::DeviceSwitch, true},
        {"DisableDevNode", FaultKind::DeviceSwitch, false},
        {"EnableDevNode", FaultKind::DeviceSwitch, true},
        {"Reenumerate", FaultKind::DeviceSwitch, false},
        {"RegistryOpen_HKCU\\SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE\\PWRUSB", FaultKind::RegistrySwitch, true},
        {"RegistryOpen_HKCU\\SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE", FaultKind::RegistrySwitch, true},
        {"RegistryOpen_HKLM\\SYSTEM\\CurrentControlSet\\Services\\nhi", FaultKind::RegistrySwitch, false},
        {"RegistryCreate", FaultKind::RegistrySwitch, true},
        {"RegistryWrite", FaultKind::RegistrySwitch, true},
        {"RegistryDelete", FaultKind::RegistrySwitch, true},
        {"DevicePowerOpen", FaultKind::PowerSwitch, false},
        {"PowerGetActiveScheme", FaultKind::PowerSwitch, false},
        {"PowerReadAC", FaultKind::PowerSwitch, false},
        {"PowerReadDC", FaultKind::PowerSwitch, false},
        {"PowerWriteAC", FaultKind::PowerSwitch, true},
        {"PowerWriteDC", FaultKind::PowerSwitch, true},
        {"PowerSetActiveScheme", FaultKind::PowerSwitch, true},
        {"OpenProcessToken", FaultKind::PrivilegeSwitch, false},
        {"ExitWindowsEx", FaultKind::PrivilegeSwitch, false},
        {"Shutdown", FaultKind::PrivilegeSwitch, false},
    };
    return switches;
}

// Always passes two long long values; a format with one conversion ignores the second. Text beyond
// 159 characters is cut off.
std::string Format(const char* format, long long a, long long b = 0) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

// From the start, or switched on at a random journal line of the run.
std::string Onset(Rng& rng, Fault& fault) {
    // Half the faults strike at once and leave onsetLine at 0; the rest draw a line from 1 to 100.
    // The branch decides whether one or two numbers leave the generator, which shifts every later
    // draw of the trial.
    if (rng.Chance(50))
        return " from the start";
    fault.onsetLine = 1 + static_cast<int>(rng.Below(kRunLines));
    return Format(" from journal line %lld", fault.onsetLine);
}

void DrawToolFault(Rng& rng, Fault& fault) {
    // The tool is drawn first for every tool kind, so each kind takes its first number for the
    // tool alike.
    const ToolWait& tool = rng.Pick(ToolWaits());
    const std::string t = tool.tool;
    std::string what;
    switch (fault.kind) {
    case FaultKind::ToolFails:
        what = t + ".Fail=1";
        break;
    case FaultKind::ToolExitCode: {
        static const std::vector<std::string> codes = {"1", "2", "3", "5", "259", "0xFFFFFFFF", "0xC0000005"};
        what = t + ".ExitCode=" + rng.Pick(codes);
        break;
    }
    case FaultKind::ToolHangs: {
        // For TbtProgram (200 s) the limit is 4000: a short hang lasts 1 to 2000 s, a long one
        // 4000 + 5 + 1000 = 5005 s. For McuRead (3 s) the limit of 60 gives 1 to 30 or 80 s.
        const int limit = 20 * tool.expectedSeconds;
        // Half the hangs stay inside the updater's time limit, half overrun it.
        const long long seconds =
            rng.Chance(50) ? 1 + static_cast<long long>(rng.Below(limit / 2)) : limit + 5 + limit / 4;
        what = t + ".Hang=" + std::to_string(seconds);
        break;
    }
    case FaultKind::ToolNoFile:
        what = t + ".File=none";
        break;
    case FaultKind::ToolTruncatedFile:
        what = t + ".File=truncated";
        break;
    // Only ToolBinaryFile reaches here, the one tool kind DrawFault sends without its own case.
    default:
        what = t + ".File=corrupt";
        break;
    }
    fault.dockSettings.push_back(what);
    fault.detail = what;
    // Some faults pass after a few runs (retries may then succeed), the others last.
    if (rng.Chance(50)) {
        // The fault lasts for one to three runs of the tool.
        const std::string runs = t + ".Runs=" + std::to_string(1 + rng.Below(3));
        fault.dockSettings.push_back(runs);
        fault.detail += " " + runs;
    }
}

const char* PowerShellFaultKey(FaultKind kind) {
    switch (kind) {
    case FaultKind::PowerShellSilent:
        return "PowerShell.Silent";
    case FaultKind::PowerShellPolicySilent:
        return "PowerShell.PolicySilent";
    case FaultKind::PowerShellHang:
        return "PowerShell.Hang";
    case FaultKind::PowerShellPutFails:
        return "PowerShell.PutFails";
    // The fallback is PowerShellPolicyLocked, the one kind left of those DrawFault passes in.
    default:
        return "PowerShell.PolicyLocked";
    }
}

// A notebook: the update must not start below 25 % charge, on mains power or not; a charge that
// falls during the update, or one that cannot be read, must not stop it half-way.
void DrawPowerFault(Rng& rng, Fault& fault) {
    // Mains (0 or 1) is drawn first in every case, even the sleep-request one that does not store
    // it, so each kind takes the same first number.
    const std::string mains = "Mains=" + std::to_string(rng.Below(2));
    switch (fault.kind) {
    case FaultKind::BatteryLow: {
        // A charge from 0 to 24, below the 25 % floor from the start.
        const std::string charge = "Charge=" + std::to_string(rng.Below(25));
        fault.battery = {"Present=1", charge, mains};
        fault.detail = charge + " " + mains + " from the start";
        break;
    }
    case FaultKind::BatteryDrains: {
        // Starts from 25 to 100, inside the allowed range, and falls to 0 to 24 at a line from 1
        // to 100, in the Battery section rather than Faults.
        const std::string charge = "Charge=" + std::to_string(25 + rng.Below(76));
        fault.battery = {"Present=1", charge, mains};
        fault.machineSection = "Battery";
        fault.machineKey = "Charge";
        fault.machineValue = std::to_string(rng.Below(25));
        fault.onsetLine = 1 + static_cast<int>(rng.Below(kRunLines));
        fault.detail = charge + " " + mains + ", then Charge=" + fault.machineValue +
                       Format(" at journal line %lld", fault.onsetLine);
        break;
    }
    case FaultKind::BatteryUnreadable:
        // Any charge from 0 to 100; the Battery key set to fail in the Faults section is what
        // makes it unreadable.
        fault.battery = {"Present=1", "Charge=" + std::to_string(rng.Below(101)), mains};
        fault.machineKey = "Battery";
        fault.machineValue = "fail";
        fault.detail = "Battery=fail" + Onset(rng, fault);
        break;
    // SleepRequestFails: one of the two power-request calls fails.
    default: {
        static const std::vector<std::string> calls = {"PowerCreateRequest", "PowerSetRequest"};
        fault.machineKey = rng.Pick(calls);
        fault.machineValue = "fail";
        fault.detail = fault.machineKey + "=fail" + Onset(rng, fault);
        break;
    }
    }
}

} // namespace

// Each call advances state_ by a fixed constant and returns a mixed copy of it, so the nth number
// depends only on the seed and n, on any build.
uint64_t Rng::Next() {
    // splitmix64
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

const std::vector<FaultKind>& AllFaultKinds() {
    // The order is the row order wherever the kinds are listed, and DrawFault relies on None being
    // first, since it skips that entry by index.
    static const std::vector<FaultKind> kinds = {
        FaultKind::None,
        FaultKind::ToolFails,
        FaultKind::ToolExitCode,
        FaultKind::ToolHangs,
        FaultKind::ToolNoFile,
        FaultKind::ToolTruncatedFile,
        FaultKind::ToolBinaryFile,
        FaultKind::DockUnplugged,
        FaultKind::DockLost,
        FaultKind::DeviceSwitch,
        FaultKind::RegistrySwitch,
        FaultKind::PowerSwitch,
        FaultKind::PrivilegeSwitch,
        FaultKind::PowerShellSilent,
        FaultKind::PowerShellPolicySilent,
        FaultKind::PowerShellHang,
        FaultKind::PowerShellMissing,
        FaultKind::PowerShellPutFails,
        FaultKind::PowerShellPolicyLocked,
        FaultKind::UpdaterKilled,
        FaultKind::BatteryLow,
        FaultKind::BatteryDrains,
        FaultKind::BatteryUnreadable,
        FaultKind::SleepRequestFails,
    };
    return kinds;
}

const char* KindName(FaultKind kind) {
    switch (kind) {
    case FaultKind::None:
        return "no fault";
    case FaultKind::ToolFails:
        return "tool fails";
    case FaultKind::ToolExitCode:
        return "tool exit code";
    case FaultKind::ToolHangs:
        return "tool hangs";
    case FaultKind::ToolNoFile:
        return "tool leaves no file";
    case FaultKind::ToolTruncatedFile:
        return "tool file truncated";
    case FaultKind::ToolBinaryFile:
        return "tool file binary";
    case FaultKind::DockUnplugged:
        return "dock unplugged";
    case FaultKind::DockLost:
        return "dock lost";
    case FaultKind::DeviceSwitch:
        return "device call fails";
    case FaultKind::RegistrySwitch:
        return "registry call fails";
    case FaultKind::PowerSwitch:
        return "power call fails";
    case FaultKind::PrivilegeSwitch:
        return "privilege fails";
    case FaultKind::PowerShellSilent:
        return "PowerShell silent";
    case FaultKind::PowerShellPolicySilent:
        return "PowerShell policy silent";
    case FaultKind::PowerShellHang:
        return "PowerShell hangs";
    case FaultKind::PowerShellMissing:
        return "PowerShell missing";
    case FaultKind::PowerShellPutFails:
        return "PowerShell put fails";
    case FaultKind::PowerShellPolicyLocked:
        return "PowerShell policy locked";
    case FaultKind::UpdaterKilled:
        return "updater killed";
    case FaultKind::BatteryLow:
        return "battery low";
    case FaultKind::BatteryDrains:
        return "battery drains";
    case FaultKind::BatteryUnreadable:
        return "battery unreadable";
    case FaultKind::SleepRequestFails:
        return "sleep request fails";
    }
    return "?";
}

// "PowerShell put fails" becomes "powershell-put-fails": blanks turn into dashes and letters into
// lower case.
std::string KindSlug(FaultKind kind) {
    std::string slug = KindName(kind);
    for (char& c : slug)
        c = c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return slug;
}

const std::vector<FaultKind>& LaterFaultKinds() {
    static const std::vector<FaultKind> kinds = {
        FaultKind::PowerShellPutFails, FaultKind::PowerShellPolicyLocked, FaultKind::BatteryLow,
        FaultKind::BatteryDrains,      FaultKind::BatteryUnreadable,      FaultKind::SleepRequestFails};
    return kinds;
}

Fault DrawFault(Rng& rng, uint64_t seed, const std::string& trialCommand, std::optional<FaultKind> only) {
    Fault fault;
    // The control trials stay rare: one kind in twenty-five draws is "no fault".
    std::vector<FaultKind> kinds;
    // The older kinds keep their order: 18 entries, None first, so index 1 + Below(17) picks one
    // of the 17 real faults.
    for (const FaultKind kind : AllFaultKinds())
        if (std::find(LaterFaultKinds().begin(), LaterFaultKinds().end(), kind) == LaterFaultKinds().end())
            kinds.push_back(kind);
    // control and drawn are taken in every trial, even when --kind or the later draw decides the
    // kind, so the main generator always advances by these two numbers here and the rest of the
    // draw matches the one without --kind.
    const bool control = rng.Below(25) == 0;
    const FaultKind drawn = kinds[1 + rng.Below(kinds.size() - 1)];
    // One trial in eight of the others gets one of the later kinds instead, so that a seed keeps
    // meaning the trial it meant before they came.
    Rng later(seed ^ 0xBA77E2B5BA77E2B5ull);
    const bool laterFault = later.Below(8) == 0;
    const FaultKind laterKind = later.Pick(LaterFaultKinds());
    // Precedence: a --kind kind first, then a control trial, then the 1-in-8 later kind, else the
    // drawn kind; control false and laterFault true gives laterKind even when drawn was ToolHangs.
    fault.kind = only ? *only : control ? FaultKind::None : laterFault ? laterKind : drawn;
    switch (fault.kind) {
    case FaultKind::None:
        fault.detail = "-";
        break;
    case FaultKind::ToolFails:
    case FaultKind::ToolExitCode:
    case FaultKind::ToolHangs:
    case FaultKind::ToolNoFile:
    case FaultKind::ToolTruncatedFile:
    case FaultKind::ToolBinaryFile:
        DrawToolFault(rng, fault);
        break;
    case FaultKind::DockUnplugged:
        fault.onsetLine = 1 + static_cast<int>(rng.Below(kRunLines));
        fault.detail = Format("unplugged at journal line %lld", fault.onsetLine);
        // Half the time the user plugs it back in while the updater still runs.
        if (rng.Chance(50)) {
            fault.replugLine = fault.onsetLine + 1 + static_cast<int>(rng.Below(20));
            fault.detail += Format(", back at line %lld", fault.replugLine);
        } else {
            fault.detail += ", back after the run";
        }
        fault.followUp = true;
        break;
    case FaultKind::DockLost:
        fault.onsetLine = 1 + static_cast<int>(rng.Below(kRunLines));
        fault.detail = Format("lost at journal line %lld, back after the run", fault.onsetLine);
        fault.followUp = true;
        break;
    case FaultKind::DeviceSwitch:
    case FaultKind::RegistrySwitch:
    case FaultKind::PowerSwitch:
    case FaultKind::PrivilegeSwitch: {
        std::vector<MachineSwitch> ofKind;
        for (const auto& s : MachineSwitches())
            if (s.kind == fault.kind)
                ofKind.push_back(s);
        const MachineSwitch& s = rng.Pick(ofKind);
        fault.machineKey = s.key;
        fault.machineValue = "fail";
        // Copied from the table: RegistryWrite gives a follow-up, GetAdapters does not.
        fault.followUp = s.blocksRestore;
        fault.detail = std::string(s.key) + "=fail";
        fault.detail += Onset(rng, fault);
        break;
    }
    case FaultKind::PowerShellSilent:
    case FaultKind::PowerShellPolicySilent:
    case FaultKind::PowerShellHang:
    case FaultKind::PowerShellPutFails:
    case FaultKind::PowerShellPolicyLocked:
        fault.machineKey = PowerShellFaultKey(fault.kind);
        fault.machineValue =
            fault.kind == FaultKind::PowerShellHang ? std::to_string(1 + rng.Below(120)) : "1";
        fault.detail = fault.machineKey + "=" + fault.machineValue + Onset(rng, fault);
        // Striking after the guard switched RTD3 and the policy, each leaves the restore unable
        // to put them back or to see that it did; the backup key then waits for the next run.
        fault.followUp = true;
        break;
    case FaultKind::PowerShellMissing:
        fault.detail = "powershell.exe removed" + Onset(rng, fault);
        fault.followUp = true;
        break;
    case FaultKind::UpdaterKilled:
        fault.onsetLine = 1 + static_cast<int>(rng.Below(kRunLines));
        fault.detail = Format("SIGKILL at journal line %lld", fault.onsetLine);
        fault.followUp = true;
        break;
    case FaultKind::BatteryLow:
    case FaultKind::BatteryDrains:
    case FaultKind::BatteryUnreadable:
    case FaultKind::SleepRequestFails:
        // The battery and sleep kinds draw from later, not rng, so the main generator stays where
        // the older kinds' draws leave it.
        DrawPowerFault(later, fault);
        break;
    }
    if (fault.followUp) {
        // A killed update is retried, or the service's next check comes; a cleared fault is
        // followed by that check.
        fault.followUpCommand =
            fault.kind == FaultKind::UpdaterKilled && rng.Chance(50) ? trialCommand : std::string("1 /s");
        fault.detail += ", then " + fault.followUpCommand;
    }
    return fault;
}

} // namespace zcamp
