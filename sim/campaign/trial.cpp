#include "sim/campaign/trial.h"

#include "sim/campaign/child_process.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace zcamp {
namespace {

constexpr const char* kPowerShell = "drive_c/Windows/System32/WindowsPowerShell/v1.0/powershell.exe";
constexpr const char* kSuspend =
    "{2a737441-1930-4402-8d77-b2bebba308a3}.{48e6b7a6-50f5-4782-a5d4-53bb8f07e226}";
constexpr const char* kSleep =
    "{238c9fa8-0aad-41ed-83f4-97be242c8f20}.{29f6c1db-86da-48c5-9fdb-f2b67b1f44da}";
// PC seconds an updater run may take before the trial calls it hung. A dock whose hub driver never
// reloads keeps the updater retrying its filter-driver passes for hours of PC time, and that is a
// finished run, not a hung one; a day of PC time is not, unless a tool ends with 259 (below).
constexpr double kRunLimitPcSeconds = 24 * 3600;
// The exit code a tool journals when it ends with 259, STILL_ACTIVE: the updater takes such a tool
// for a running one until the tool's time limit, at every run of it, so an update that meets it
// again and again runs for days of PC time by design.
constexpr const char* kStillActiveExit = "exit code=0x00000103";
// Never less real time than this, so that a slow build's start-up does not count as hanging.
constexpr auto kMinRunLimit = std::chrono::seconds(60);

std::chrono::milliseconds RunLimit(double timeScale) {
    const auto scaled =
        std::chrono::milliseconds(static_cast<long long>(kRunLimitPcSeconds * 1000 / timeScale));
    return std::max<std::chrono::milliseconds>(scaled, kMinRunLimit);
}
// Real seconds the tools an updater left running get to end on their own.
constexpr auto kDrainLimit = std::chrono::seconds(10);

// The journal of the PC, read as it grows.
class JournalWatch {
  public:
    explicit JournalWatch(std::string path) : path_(std::move(path)) {
        std::error_code ec;
        start_ = offset_ = fs::file_size(path_, ec);
        if (ec)
            start_ = offset_ = 0;
    }
    // Lines added since the watch began.
    int Lines() {
        std::ifstream in(path_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset_));
        char buffer[8192];
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
            const auto n = static_cast<size_t>(in.gcount());
            for (size_t i = 0; i < n; ++i)
                lines_ += buffer[i] == '\n';
            offset_ += n;
        }
        return lines_;
    }
    // The text added since the watch began.
    std::string Text() const {
        std::ifstream in(path_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(start_));
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

  private:
    std::string path_;
    uintmax_t start_ = 0, offset_ = 0;
    int lines_ = 0;
};

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

struct RunOutcome {
    bool exitedByItself = false; // ended and journalled its exit code
    bool killed = false;
    bool hung = false;
    uint32_t exitCode = 0;
    int journalLines = 0;
    std::string journal; // the lines the run added
};

class Trial {
  public:
    Trial(uint64_t seed, const CampaignSetup& setup) : setup_(setup), rng_(seed) {
        result_.seed = seed;
        folder_ = (fs::path(setup.workDir) / ("trial-" + std::to_string(seed))).string();
        pc_ = folder_ + "/pc";
        pkg_ = folder_ + "/pkg";
        result_.folder = folder_;
    }

    TrialResult Run();

  private:
    void Say(const std::string& text) {
        if (setup_.verbose)
            std::printf("[%llu] %s\n", static_cast<unsigned long long>(result_.seed), text.c_str());
    }
    bool Sim(const std::vector<std::string>& args);
    bool SetStartSettings();
    bool SetStartSleep();
    void StrikeFault();
    void ClearFault();
    RunOutcome RunUpdater(const std::string& command, const std::string& outputName, bool withFault);
    void AfterUpdateRun(const RunOutcome& run);
    void CheckBatteryRefusal(const RunOutcome& run);
    void WaitForDock();

    const CampaignSetup& setup_;
    Rng rng_;
    TrialResult result_;
    std::string folder_, pc_, pkg_;
    bool struck_ = false, replugged_ = false;
};

bool Trial::Sim(const std::vector<std::string>& args) {
    Launch launch;
    launch.program = setup_.binDir + "/zentor-sim";
    launch.args = {"--pc", pc_};
    if (!args.empty() && args[0].starts_with("new-"))
        launch.args.clear();
    launch.args.insert(launch.args.end(), args.begin(), args.end());
    launch.cwd = folder_;
    launch.env = SimEnvironment(pc_, setup_.timeScale);
    launch.outputFile = folder_ + "/zentor-sim.out";
    const int status = RunToEnd(launch);
    if (status != 0) {
        std::string line = "zentor-sim";
        for (const auto& a : args)
            line += " " + a;
        result_.notes.push_back(line + " failed with status " + std::to_string(status));
    }
    return status == 0;
}

// The user's settings before the update vary, so that a restore to fixed values shows.
bool Trial::SetStartSettings() {
    const std::string ac = std::to_string(rng_.Below(2)), dc = std::to_string(rng_.Below(2));
    static const std::vector<std::string> policies = {"Undefined", "RemoteSigned", "Bypass",
                                                      "AllSigned", "Unrestricted", "Restricted"};
    const std::string policy = rng_.Pick(policies);
    const std::string rtd3 = std::to_string(rng_.Below(2));
    Say("start: USB selective suspend AC=" + ac + " DC=" + dc + ", CurrentUser policy " + policy + ", RTD3 " +
        rtd3);
    // The user's settings as the PC acts on them: written and applied.
    const std::vector<std::string> suspend = {std::string(kSuspend) + ".AC=" + ac,
                                              std::string(kSuspend) + ".DC=" + dc};
    std::vector<std::string> power = {"pc", "set", "Power"}, inEffect = {"pc", "set", "PowerInEffect"};
    power.insert(power.end(), suspend.begin(), suspend.end());
    inEffect.insert(inEffect.end(), suspend.begin(), suspend.end());
    return Sim(power) && Sim(inEffect) && Sim({"pc", "set", "PowerShell", "CurrentUserPolicy=" + policy}) &&
           Sim({"pc", "set", "PowerDevice.2", "Enable=" + rtd3}) && SetStartSleep();
}

// The PC's own sleep after a short idle time, often shorter than an update, so that a PC the updater
// does not keep awake would sleep in the middle. Drawn apart from the trial's other draws.
bool Trial::SetStartSleep() {
    Rng rng(result_.seed ^ 0x5EE95EE95EE9ull);
    static const std::vector<std::string> seconds = {"0", "60", "120", "300", "1800"};
    const std::string ac = rng.Pick(seconds), dc = rng.Pick(seconds);
    Say("start: sleep after " + ac + " s on mains, " + dc + " s on battery");
    const std::vector<std::string> pairs = {std::string(kSleep) + ".AC=" + ac,
                                            std::string(kSleep) + ".DC=" + dc};
    for (const char* section : {"Power", "PowerInEffect"}) {
        std::vector<std::string> args = {"pc", "set", section};
        args.insert(args.end(), pairs.begin(), pairs.end());
        if (!Sim(args))
            return false;
    }
    return true;
}

void Trial::StrikeFault() {
    struck_ = true;
    const Fault& f = result_.fault;
    switch (f.kind) {
    case FaultKind::DockUnplugged:
        Sim({"unplug"});
        break;
    case FaultKind::DockLost:
        Sim({"dock", "set", "Lost=1"});
        break;
    case FaultKind::PowerShellMissing: {
        std::error_code ec;
        fs::remove(fs::path(pc_) / kPowerShell, ec);
        break;
    }
    case FaultKind::UpdaterKilled:
        break; // the caller holds the process
    default:
        if (!f.machineKey.empty())
            Sim({"pc", "set", f.machineSection, f.machineKey + "=" + f.machineValue});
        break;
    }
}

// Takes the fault away, as the user or the PC would before the next run.
void Trial::ClearFault() {
    const Fault& f = result_.fault;
    switch (f.kind) {
    case FaultKind::DockUnplugged:
        if (!replugged_)
            Sim({"plug"});
        break;
    case FaultKind::DockLost:
        Sim({"dock", "set", "Lost="});
        break;
    case FaultKind::PowerShellMissing: {
        std::error_code ec;
        const fs::path target = fs::path(pc_) / kPowerShell;
        const fs::path tool = fs::path(setup_.binDir) / "zentor-system-tool";
        if (!fs::exists(target, ec)) {
            fs::create_hard_link(tool, target, ec);
            if (ec)
                fs::copy_file(tool, target, ec);
        }
        break;
    }
    default:
        if (!f.machineKey.empty())
            Sim({"pc", "set", f.machineSection, f.machineKey + "="});
        if (!f.dockSettings.empty()) {
            std::vector<std::string> args = {"dock", "set"};
            for (const std::string& setting : f.dockSettings)
                args.push_back(setting.substr(0, setting.find('=') + 1));
            Sim(args);
        }
        break;
    }
}

void Trial::WaitForDock() {
    // A dock restarting at the end of a run comes back after its reset time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!DockOnBus(pc_) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

RunOutcome Trial::RunUpdater(const std::string& command, const std::string& outputName, bool withFault) {
    RunOutcome outcome;
    JournalWatch journal(pc_ + "/journal.log");
    Launch launch;
    launch.program = pkg_ + "/Zentor_FwUpdate";
    launch.args = Words(command);
    launch.cwd = pkg_;
    launch.env = SimEnvironment(pc_, setup_.timeScale);
    launch.outputFile = folder_ + "/" + outputName;
    ChildProcess updater(launch);
    const Fault& f = result_.fault;
    const auto tick = [&] {
        if (!withFault || (struck_ && (f.replugLine == 0 || replugged_)))
            return;
        const int lines = journal.Lines();
        if (!struck_ && f.onsetLine > 0 && lines >= f.onsetLine) {
            Say("journal line " + std::to_string(lines) + ": the fault strikes");
            StrikeFault();
            if (f.kind == FaultKind::UpdaterKilled) {
                updater.KillAlone();
                outcome.killed = true;
            }
        }
        if (struck_ && f.replugLine > 0 && !replugged_ && lines >= f.replugLine) {
            Say("journal line " + std::to_string(lines) + ": the dock is plugged back in");
            Sim({"plug"});
            replugged_ = true;
        }
    };
    Say("run: Zentor_FwUpdate " + command);
    const auto limit = RunLimit(setup_.timeScale);
    if (!updater.Wait(limit, tick)) {
        // Ended as a person ends a program that seems to hang: the program alone, its tools go on.
        updater.KillAlone();
        outcome.hung = true;
    }
    // The tools it left running finish their work (or are stopped), as a tool outlives its caller.
    updater.DrainGroup(kDrainLimit);
    outcome.journalLines = journal.Lines();
    const std::string text = journal.Text();
    outcome.journal = text;
    if (outcome.hung) {
        const std::string what = "Zentor_FwUpdate " + command + " still ran after " +
                                 std::to_string(limit.count() / 1000) + " s and was killed";
        if (text.find(kStillActiveExit) != std::string::npos) {
            result_.longByDesign = true;
            result_.notes.push_back(what + ": a tool ended with 259, long by design");
        } else {
            result_.problems.push_back({Finding::Hung, what});
        }
    }
    const std::string marker = "Zentor_FwUpdate: exit code=0x";
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        outcome.exitCode = static_cast<uint32_t>(std::stoul(text.substr(at + marker.size(), 8), nullptr, 16));
        outcome.exitedByItself = !outcome.killed && !outcome.hung;
    }
    char code[32];
    std::snprintf(code, sizeof code, "0x%04X", outcome.exitCode);
    const std::string shown = outcome.killed           ? "killed"
                              : outcome.hung           ? "hung"
                              : outcome.exitedByItself ? code
                                                       : "no code";
    result_.exitCodes += (result_.exitCodes.empty() ? "" : ", then ") + shown;
    Say("  ended: " + shown + " after " + std::to_string(outcome.journalLines) + " journal lines");
    if (outcome.exitedByItself)
        CheckPowerRequests(text, result_.problems);
    if (SleptMidUpdate(text)) {
        // Without its power request the PC is expected to sleep; with it, never.
        if (f.kind == FaultKind::SleepRequestFails && withFault)
            result_.notes.push_back("the PC would have slept during the update: no power request held it");
        else
            result_.problems.push_back({Finding::SleptMidUpdate, "Zentor_FwUpdate " + command +
                                                                     ": the PC would have gone to sleep "
                                                                     "between two firmware writes"});
    }
    return outcome;
}

// A battery below the threshold stops the update before anything changes.
void Trial::CheckBatteryRefusal(const RunOutcome& run) {
    if (result_.fault.kind != FaultKind::BatteryLow || !run.exitedByItself)
        return;
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", run.exitCode);
    if (run.exitCode != 0x1001)
        result_.problems.push_back(
            {Finding::BadExitCode,
             std::string("a battery below 25 % ended the run with ") + code + ", not 0x1001"});
    if (run.journal.find(" programmed") != std::string::npos)
        result_.problems.push_back({Finding::BadFirmware, "firmware written on a battery below 25 %"});
}

// Checks that follow every run that updates: the firmware, and the exit code against it.
void Trial::AfterUpdateRun(const RunOutcome& run) {
    WaitForDock();
    const uint16_t notUpdated = ComponentsNotUpdated(pc_, result_.problems);
    if (!run.exitedByItself)
        return;
    uint16_t skipped = 0;
    // Documented skips: no Thunderbolt update without the controller, or without its NVM version.
    if (!DebugLogsMention(pkg_, "Titan Ridge found") ||
        DebugLogsMention(pkg_, "TBT NVM update Skip because NVM read fail!"))
        skipped |= 0x8040;
    if (skipped && (notUpdated & 0x40))
        result_.notes.push_back("Thunderbolt and PD skipped by design");
    CheckExitCode(run.exitCode, notUpdated, skipped, result_.problems);
}

TrialResult Trial::Run() {
    std::error_code ec;
    fs::remove_all(folder_, ec);
    fs::create_directories(folder_, ec);
    result_.command = rng_.Chance(50) ? "2" : "/u /s";
    if (!Sim({"new-pc", pc_}) || !Sim({"new-package", pkg_}) || !SetStartSettings()) {
        result_.problems.push_back({Finding::Hung, "the trial's PC could not be made"});
        return result_;
    }
    result_.fault = DrawFault(rng_, result_.seed, result_.command, setup_.only);
    const Fault& f = result_.fault;
    Say(std::string("fault: ") + KindName(f.kind) + ": " + f.detail);
    if (!f.battery.empty()) {
        std::vector<std::string> args = {"pc", "set", "Battery"};
        args.insert(args.end(), f.battery.begin(), f.battery.end());
        Sim(args);
    }
    if (!f.dockSettings.empty()) {
        std::vector<std::string> args = {"dock", "set"};
        args.insert(args.end(), f.dockSettings.begin(), f.dockSettings.end());
        Sim(args);
        struck_ = true;
    } else if (f.onsetLine == 0 && f.kind != FaultKind::None) {
        StrikeFault();
    } else if (f.kind == FaultKind::None) {
        struck_ = true;
    }
    const Settings before = ReadSettings(pc_);

    RunOutcome last = RunUpdater(result_.command, "run.out", true);
    result_.struck = struck_;
    if (!struck_)
        result_.notes.push_back("the fault did not strike: the run had " + std::to_string(last.journalLines) +
                                " journal lines");
    AfterUpdateRun(last);
    CheckBatteryRefusal(last);
    // A run killed for hanging is followed like any killed run, by the service's next check.
    if (f.followUp || last.hung) {
        const std::string command = f.followUp ? f.followUpCommand : std::string("1 /s");
        if (!f.followUp)
            result_.notes.push_back("followed by " + command);
        ClearFault();
        WaitForDock();
        last = RunUpdater(command, "follow-up.out", false);
        if (command == result_.command)
            AfterUpdateRun(last);
        else
            WaitForDock();
    }

    CompareSettings(before, ReadSettings(pc_), result_.problems);
    if (last.exitedByItself)
        for (const std::string& key : BackupKeysLeft(pc_))
            result_.problems.push_back({Finding::BackupKeyLeft, "registry.ini still holds " + key});
    CheckDebugLogs(pkg_, result_.problems);
    CheckProfiles(pc_, pkg_, result_.problems);

    for (const auto& note : result_.notes)
        Say("note: " + note);
    for (const auto& p : result_.problems)
        Say(std::string(FindingName(p.finding)) + ": " + p.detail);
    if (!setup_.keep)
        fs::remove_all(folder_, ec);
    else
        Say("kept: " + folder_);
    return result_;
}

} // namespace

TrialResult RunTrial(uint64_t seed, const CampaignSetup& setup) {
    return Trial(seed, setup).Run();
}

} // namespace zcamp
