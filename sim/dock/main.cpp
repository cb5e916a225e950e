// zentor-dock-tool: stands in for every outside tool of the firmware package. It is placed into
// the package under each tool's file name and acts by the name it runs under and its folder.
#include "platform/clock.h"
#include "platform/format.h"
#include "platform/process.h"
#include "platform/text.h"
#include "sim/dock/tool.h"
#include "sim/lib/dock_ops.h"
#include "sim/lib/program.h"
#include "sim/pc/host.h"
#include "sim/pc/sim_pc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using zsim::dock::Run;

namespace {

using Handler = int (*)(Run&);

// The tool's state-key name and handler, from its file name, folder and arguments.
bool Identify(const std::string& file, Run& run, Handler& handler) {
    // File names and the first argument are compared in lower case. run.tool becomes the prefix of
    // this tool's fault and timing keys in the dock state.
    const std::string name = plat::AsciiLower(file);
    const auto arg = [&](size_t i) {
        return i < run.args.size() ? plat::AsciiLower(run.args[i]) : std::string();
    };
    const auto set = [&](const char* tool, Handler h) {
        run.tool = tool;
        handler = h;
        return true;
    };
    // HUBIspTool.exe with any first argument other than /afd, /dud or /u is not a tool run.
    if (name == "hubisptool.exe") {
        if (arg(0) == "/afd")
            return set("Afd", zsim::dock::Afd);
        if (arg(0) == "/dud" || arg(0) == "/u")
            return set("Dud", zsim::dock::HubFirmware);
        return false;
    }
    // The same file name plays two tools: under a folder named MCU3 (in any letter case) it is
    // SpeedCheck3, anywhere else SpeedCheck2.
    if (name == "hubisptool_new_checkhubspeed2_silent.exe")
        return set(zsim::EqualsNoCase(run.folderName, "MCU3") ? "SpeedCheck3" : "SpeedCheck2",
                   zsim::dock::SpeedCheck);
    if (name == "hubisptool_new_rsvread_only2_silent.exe")
        return set("McuRead", zsim::dock::McuRead);
    if (name == "hubisptool_new_rsvwrite_only2_silent.exe")
        return set("McuWrite", zsim::dock::McuWrite);
    if (name == "hubisptool_new_run_only2_silent.exe")
        return set("McuProgram", zsim::dock::McuProgram);
    if (name == "reloadhalvet.exe")
        return set("Reload", zsim::dock::Reload);
    if (name == "fwupdatecmd.exe" && arg(0) == "enumupdatabledevices")
        return set("TbtEnum", zsim::dock::TbtEnum);
    if (name == "devicefwutool.exe")
        return set("TbtProgram", zsim::dock::TbtProgram);
    if (name == "vmmdptool.exe")
        return set("DpRead", zsim::dock::DpRead);
    if (name == "vmmupdater.exe")
        return set("DpProgram", zsim::dock::DpProgram);
    if (name == "fwupdate.exe" && arg(0) == "/check_version")
        return set("AudioRead", zsim::dock::AudioRead);
    if (name == "fwupdate.exe" && (arg(0) == "/s" || arg(0) == "/force"))
        return set("AudioProgram", zsim::dock::AudioProgram);
    return false;
}

// Takes this run's faults; a fault limited by "<Tool>.Runs" is used up here.
void TakeFaults(Run& run) {
    // The four fault values are read on every run. With Runs missing or not positive, the faults
    // stay set for every later run and nothing is written. Example: with Runs=2 the first run
    // writes Runs=1, and the second run erases all five keys, so the third run gets no faults.
    const std::string t = run.tool;
    zsim::ChangeDock(run.pc, [&](zsim::DockState& s) {
        run.forcedExit = zsim::ParseExitCode(s.Get(t + ".ExitCode"));
        run.fail = s.Flag(t + ".Fail");
        run.hangSeconds = std::strtod(s.Get(t + ".Hang").c_str(), nullptr);
        run.fileFault = s.Get(t + ".File");
        const int64_t runs = s.GetInt(t + ".Runs", 0);
        if (runs <= 0)
            return false;
        if (runs > 1) {
            s.Set(t + ".Runs", std::to_string(runs - 1));
        } else {
            for (const char* key : {".ExitCode", ".Fail", ".Hang", ".File", ".Runs"})
                s.Erase(t + key);
        }
        return true;
    });
}

// "truncated" keeps the first half, so 10 bytes become 5; any other fault overwrites each byte
// from a repeating 8-byte pattern and keeps the length.
std::string Corrupt(std::string bytes, const std::string& fault) {
    if (fault == "truncated")
        return bytes.substr(0, bytes.size() / 2);
    static const char junk[] = "\xDE\xAD\xBE\xEF\x00\xFF\x13\x37";
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = junk[i % 8];
    return bytes;
}

// Zero or negative durations skip the sleep; a fraction of a millisecond is dropped.
void SleepPcSeconds(double seconds) {
    if (seconds > 0)
        plat::SleepMs(static_cast<uint32_t>(seconds * 1000.0));
}

int ToolMain(int argc, wchar_t** argv) {
    Run run;
    for (int i = 1; i < argc; ++i)
        run.args.push_back(plat::Narrow(argv[i]));
    // The dock's restart, when the Windows build started itself for it (RestartDockLater).
    if (run.args.size() == 3 && run.args[0] == zsim::dock::kRestartLaterArgument) {
        SleepPcSeconds(std::strtod(run.args[2].c_str(), nullptr));
        zsim::dock::BringDockBack(run.pc, run.args[1]);
        plat::ExitProcess(uint32_t{0});
    }
    // The program file by the name it was started under (a path) or, for a bare name, as the
    // system found it.
    std::string program = argc > 0 ? plat::Narrow(argv[0]) : std::string();
    // A path containing a separator is used as given; the folder, its name and its parent's name
    // are all derived from the absolute form.
    if (program.find_first_of("/\\") == std::string::npos)
        program = plat::host::ProgramFile();
    const std::string exe = plat::host::AbsoluteHostPath(program);
    run.exeFolder = plat::host::HostFolderOf(exe);
    run.folderName = plat::host::HostNameOf(run.exeFolder);
    run.parentName = plat::host::HostNameOf(plat::host::HostFolderOf(run.exeFolder));
    const std::string exeName = plat::host::HostNameOf(exe);

    Handler handler = nullptr;
    // An unknown tool ends with exit code 1 before any journal entry is written or any fault is
    // taken.
    if (!Identify(exeName, run, handler)) {
        std::fprintf(stderr,
                     "%s: not a tool this program stands in for, or wrong arguments.\n"
                     "zentor-dock-tool is placed into a firmware package under the tools' names "
                     "(zentor-sim new-package); see docs/simulated-pc.md.\n",
                     exeName.c_str());
        zsim::EndProgram(1);
    }
    std::string joined;
    for (const auto& a : run.args)
        joined += (joined.empty() ? "" : " ") + a;
    plat::sim::Journal(joined.empty() ? std::string("started") : "started with " + joined);
    // The caller's show request: tools are normally started hidden, so only a shown window is noted.
    if (zsim::WindowShown())
        plat::sim::Journal("window shown");

    // Faults are taken before the dock is read for timings; the hang delay comes first, then the
    // tool's normal duration, then the handler. Without a dock state, the default timings apply.
    TakeFaults(run);
    zsim::DockState times = zsim::ReadDock(run.pc).value_or(zsim::DockState::Defaults());
    SleepPcSeconds(run.hangSeconds);
    SleepPcSeconds(times.Seconds(run.tool));

    // The handler has already run, so its effects and files remain even when a forced exit code
    // replaces its result.
    uint32_t code = static_cast<uint32_t>(handler(run));
    if (run.forcedExit) {
        code = *run.forcedExit;
        plat::sim::Journal(FmtA("fault: exit code 0x%08X", code));
    }

    const std::string lowerName = plat::AsciiLower(exeName);
    // Tools whose names begin with hubisptool or reloadhalv also get a DEBUG.LOG ending with the
    // final code, after any override. DEBUG.LOG is faultable only when none of the run's other
    // files are, so that it becomes the target of a File fault.
    if (lowerName.starts_with("hubisptool") || lowerName.starts_with("reloadhalv")) {
        std::string text = FmtA("%s (emulated), folder %s\r\n", exeName, run.folderName);
        for (const auto& line : run.log)
            text += line + "\r\n";
        text += FmtA("Return code=%u\r\n", code);
        const bool onlyFile =
            std::none_of(run.files.begin(), run.files.end(), [](auto& f) { return f.faultable; });
        run.files.push_back({"DEBUG.LOG", text, onlyFile});
    }
    for (const auto& f : run.files) {
        std::string bytes = f.bytes;
        // "none" leaves faultable files unwritten, "corrupt" and "truncated" alter them, and any
        // other value writes them unchanged. A write that fails is only journaled and does not
        // change the exit code.
        if (f.faultable && run.fileFault == "none")
            continue;
        if (f.faultable && (run.fileFault == "corrupt" || run.fileFault == "truncated"))
            bytes = Corrupt(bytes, run.fileFault);
        // Held for a moment after writing, as a tool that flushes and closes late.
        if (!zsim::WriteHeldFile(f.name, bytes, 200))
            plat::sim::Journal("cannot write " + f.name);
    }
    zsim::EndProgram(code);
}

} // namespace

int main(int argc, char** argv) {
    return plat::RunWideMain(argc, argv, ToolMain);
}
