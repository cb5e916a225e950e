// zentor-sim: creates simulated PCs and firmware packages and works the emulated dock by hand.
#include "sim/cli/commands.h"
#include "sim/pc/host.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace zsim::cli {

// Prefixes the message with the program's name and returns 2, so a command that fails stays apart
// from bad usage, which Usage reports as 1.
int Fail(const std::string& message) {
    std::fprintf(stderr, "zentor-sim: %s\n", message.c_str());
    return 2;
}

} // namespace zsim::cli

namespace {

constexpr const char* kUsage =
    "usage: zentor-sim [--pc DIR] COMMAND ...\n"
    "  new-pc DIR [--no-dock] [--no-powershell]\n"
    "                                     create a simulated PC (with the dock attached)\n"
    "  new-package DIR [--windows BIN] [KEY=VALUE...]\n"
    "                                     create a firmware package (see docs/simulated-pc.md); with\n"
    "                                     --windows, of the Windows programs built into BIN\n"
    "  dock get [KEY...]                  print the dock's state as KEY=VALUE lines\n"
    "  dock set KEY=VALUE...              change the dock's state or faults\n"
    "  unplug | plug                      detach or attach the dock\n"
    "  pc set SECTION KEY=VALUE...        set keys of machine.ini, e.g. pc set Faults PowerShell.Hang=30\n"
    "The PC is --pc DIR, else the folder named by ZENTOR_SIM_ROOT (default ~/.zentor-sim).\n";

// Prints the whole usage text to standard error and returns 1, the exit code for bad usage.
int Usage() {
    std::fputs(kUsage, stderr);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string root;
    // The --pc option counts only as the very first two arguments; "--pc" with nothing after it is
    // left in place, read as the command, and ends in Usage.
    if (args.size() >= 2 && args[0] == "--pc") {
        root = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty() || args[0] == "--help" || args[0] == "-h")
        return Usage();
    const std::string command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());

    if (command == "new-pc") {
        bool withDock = true, withPowerShell = true;
        // Options are looked for from the second argument on, because the first must be the
        // directory; any other word there is bad usage.
        for (size_t i = 1; i < rest.size(); ++i) {
            if (rest[i] == "--no-dock")
                withDock = false;
            else if (rest[i] == "--no-powershell")
                withPowerShell = false;
            else
                return Usage();
        }
        // Catches both a missing directory and an option given in its place, as in "new-pc
        // --no-dock".
        if (rest.empty() || rest[0].starts_with("--"))
            return Usage();
        return zsim::cli::NewPc(rest[0], withDock, withPowerShell);
    }
    if (command == "new-package") {
        if (rest.empty())
            return Usage();
        std::vector<std::string> settings(rest.begin() + 1, rest.end());
        std::string windows;
        // --windows is taken only right after the package directory; given later, it reaches
        // NewPackage as a setting and is rejected there for having no '='.
        if (settings.size() >= 2 && settings[0] == "--windows") {
            windows = settings[1];
            settings.erase(settings.begin(), settings.begin() + 2);
        }
        return zsim::cli::NewPackage(rest[0], windows, settings);
    }
    // The platform layer (the journal) and the tools find the PC through the environment.
    if (!root.empty())
        plat::host::SetEnvironmentValue("ZENTOR_SIM_ROOT", plat::host::AbsoluteHostPath(root));
    // new-pc and new-package have returned before this point, so they neither read nor set
    // ZENTOR_SIM_ROOT; every command from here on works on the PC that the environment names.
    const zsim::Pc pc = zsim::Pc::FromEnvironment();
    // "dock get" with no keys prints every key; "dock set" needs at least one setting, "pc set" a
    // section and at least one setting, and plug or unplug take no arguments at all; anything else
    // falls through to Usage.
    if (command == "dock" && !rest.empty() && rest[0] == "get")
        return zsim::cli::DockGet(pc, std::vector<std::string>(rest.begin() + 1, rest.end()));
    if (command == "dock" && rest.size() >= 2 && rest[0] == "set")
        return zsim::cli::DockSet(pc, std::vector<std::string>(rest.begin() + 1, rest.end()));
    if (command == "pc" && rest.size() >= 3 && rest[0] == "set")
        return zsim::cli::PcSet(rest[1], std::vector<std::string>(rest.begin() + 2, rest.end()));
    if ((command == "plug" || command == "unplug") && rest.empty())
        return zsim::cli::Plug(pc, command == "plug");
    return Usage();
}
