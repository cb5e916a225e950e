/*
 * Implements the commands that create a simulated PC and change its dock or its machine.ini. NewPc
 * lays out drive_c, places the system programs as copies of zentor-system-tool, and writes
 * machine.ini, the dock's devices, the dock state and an empty journal, all while holding the PC's
 * lock. The dock commands pass a callback to ChangeDock that edits a DockState and returns whether
 * anything changed. PcSet edits the text of machine.ini through EditStateFile. DockSet and PcSet
 * check every KEY=VALUE before changing anything and write journal entries only after the change
 * has succeeded.
 */
#include "platform/format.h"
#include "platform/profile_text.h"
#include "platform/text.h"
#include "sim/cli/commands.h"
#include "sim/lib/dock_ops.h"
#include "sim/lib/machine.h"
#include "sim/pc/host.h"
#include "sim/pc/sim_pc.h"
#include "sim/pc/state_file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace zsim::cli {
namespace {

// The PC's system programs, each a copy of zentor-system-tool (hard-linked where possible).
constexpr const char* kSystemPrograms[] = {"Windows/System32/cmd.exe", "Windows/System32/shutdown.exe",
                                           "Windows/System32/WindowsPowerShell/v1.0/powershell.exe"};

// Returns "" on success and also when the tool is not built, which only warns; any other failure
// returns a message, which makes NewPc fail.
std::string InstallSystemPrograms(const Pc& pc, bool withPowerShell) {
    const auto tool = BuiltProgram(OwnFolder(), "zentor-system-tool");
    if (!tool) {
        std::fprintf(stderr,
                     "zentor-sim: warning: zentor-system-tool is not built beside zentor-sim; the PC has "
                     "no cmd.exe, shutdown.exe or powershell.exe\n");
        return "";
    }
    for (const char* program : kSystemPrograms) {
        const fs::path target = fs::path(pc.DriveC()) / program;
        std::error_code ec;
        // The old file is removed first so that a hard link can be made, and so that a
        // powershell.exe from an earlier layout is gone when withPowerShell is false.
        fs::remove(target, ec);
        if (!withPowerShell && target.filename() == "powershell.exe")
            continue;
        fs::create_directories(target.parent_path(), ec);
        if (!ec)
            fs::create_hard_link(*tool, target, ec);
        // A failed hard link, or a failed folder creation, leads to a copy; ec is cleared first so
        // that the copy's own result decides.
        if (ec) {
            ec.clear();
            fs::copy_file(*tool, target, fs::copy_options::overwrite_existing, ec);
        }
        if (ec)
            return "cannot place " + target.string() + ": " + ec.message();
    }
    return "";
}

} // namespace

int NewPc(const std::string& dir, bool withDock, bool withPowerShell) {
    std::error_code ec;
    const Pc pc(plat::host::AbsoluteHostPath(dir));
    // Each subfolder is appended to the root as plain text, which is why it begins with '/'.
    for (const char* sub : {"/drive_c/Windows/System32", "/drive_c/Windows/Temp"})
        if (fs::create_directories(pc.Root() + sub, ec); ec)
            return Fail("cannot create " + pc.Root() + sub + ": " + ec.message());
    if (const std::string error = InstallSystemPrograms(pc, withPowerShell); !error.empty())
        return Fail(error);
    DockState state = DockState::Defaults();
    state.Set("Attached", withDock ? "1" : "0");
    {
        // The lock is held for all four writes; the chain stops at the first write that fails, and
        // the lock is released when the block ends, on the early return too.
        PcLock lock(pc);
        if (!ReplaceFile(pc.MachineIni(), NewMachineIni()) || !SyncDockDevices(pc, state) ||
            !state.Save(pc) || !ReplaceFile(pc.JournalPath(), ""))
            return Fail("cannot write the PC's files in " + pc.Root());
    }
    std::printf("%s\n", pc.Root().c_str());
    return 0;
}

// With no keys the whole listing is printed. Wanted keys match listing keys without regard to
// letter case and are printed in the listing's spelling. A key missing from the listing is checked
// with CheckSetting, and only an error beginning with "unknown" fails the command.
int DockGet(const Pc& pc, const std::vector<std::string>& keys) {
    const auto state = ReadDock(pc);
    if (!state)
        return Fail("no dock state in " + pc.DockIni() + " (run zentor-sim new-pc first)");
    const auto listing = state->Listing();
    if (keys.empty()) {
        for (const auto& [key, value] : listing)
            std::printf("%s=%s\n", key.c_str(), value.c_str());
        return 0;
    }
    for (const auto& wanted : keys) {
        bool found = false;
        for (const auto& [key, value] : listing)
            if (EqualsNoCase(key, wanted)) {
                std::printf("%s=%s\n", key.c_str(), value.c_str());
                found = true;
            }
        if (!found) {
            std::string value;
            if (const std::string error = CheckSetting(wanted, value); error.starts_with("unknown"))
                return Fail(error);
            std::printf("%s=\n", wanted.c_str()); // a fault that is not set
        }
    }
    return 0;
}

// Every setting goes through CheckSetting, which may change the key and the value, before the dock
// is touched, so a single bad setting changes nothing. Inside the callback the pairs are applied
// in order; a pair that takes Attached from off to on runs ApplyDockRestart at once, so any pairs
// after it land on the restarted state.
int DockSet(const Pc& pc, const std::vector<std::string>& settings) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& s : settings) {
        const size_t eq = s.find('=');
        if (eq == std::string::npos || eq == 0)
            return Fail("expected KEY=VALUE, got " + s);
        std::string key = s.substr(0, eq), value = s.substr(eq + 1);
        if (const std::string error = CheckSetting(key, value); !error.empty())
            return Fail(error);
        pairs.emplace_back(key, value);
    }
    const std::string error = ChangeDock(pc, [&](DockState& state) {
        for (const auto& [key, value] : pairs) {
            const bool wasAttached = state.Flag("Attached");
            if (value.empty()) // only keys without a value of their own take one: clearing them
                state.Erase(key);
            else
                state.Set(key, value);
            if (!wasAttached && state.Flag("Attached"))
                ApplyDockRestart(state);
        }
        return true;
    });
    if (!error.empty())
        return Fail(error);
    // One journal line per setting, with the key and value as CheckSetting left them.
    for (const auto& [key, value] : pairs)
        plat::sim::Journal(FmtA("dock set %s=%s", key, value));
    return 0;
}

// Returns false, so nothing is written or journaled, when the dock already has the asked state and
// no Resetting is pending. Otherwise any pending Resetting is cleared, and plugging in restarts
// the dock.
int Plug(const Pc& pc, bool attach) {
    const std::string error = ChangeDock(pc, [&](DockState& state) {
        if (state.Flag("Attached") == attach && state.Get("Resetting").empty())
            return false;
        state.Set("Attached", attach ? "1" : "0");
        state.Set("Resetting", "");
        if (attach)
            ApplyDockRestart(state);
        plat::sim::Journal(attach ? "dock plugged in" : "dock unplugged");
        return true;
    });
    return error.empty() ? 0 : Fail(error);
}

// Works on the machine.ini of the PC that the environment names. The existence check keeps the
// command from creating a machine.ini for a PC that was never made. Pairs are written one after
// another, so a key given twice ends up with the last value.
int PcSet(const std::string& section, const std::vector<std::string>& settings) {
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    for (const auto& s : settings) {
        const size_t eq = s.find('=');
        if (eq == std::string::npos || eq == 0)
            return Fail("expected KEY=VALUE, got " + s);
        pairs.emplace_back(plat::Widen(s.substr(0, eq)), plat::Widen(s.substr(eq + 1)));
    }
    if (!fs::exists(plat::sim::MachineIni()))
        return Fail("no " + plat::sim::MachineIni() + " (run zentor-sim new-pc first)");
    const bool written = plat::sim::EditStateFile(plat::sim::MachineIni(), [&](std::wstring& text) {
        for (const auto& [key, value] : pairs)
            text = plat::ProfileWrite(text, plat::Widen(section), key, value);
        return true;
    });
    if (!written)
        return Fail("cannot write " + plat::sim::MachineIni());
    // The journal repeats each setting as it was typed.
    for (const auto& s : settings)
        plat::sim::Journal(FmtA("pc set [%s] %s", section, s));
    return 0;
}

} // namespace zsim::cli
