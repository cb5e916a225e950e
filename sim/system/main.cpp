// zentor-system-tool: acts as powershell.exe, cmd.exe or shutdown.exe by the name it was started
// under (any letter case, with or without ".exe").
#include "platform/console.h"
#include "platform/process.h"
#include "platform/profile_text.h"
#include "platform/text.h"
#include "sim/lib/program.h"
#include "sim/pc/host.h"
#include "sim/pc/machine_ini.h"
#include "sim/pc/sim_pc.h"
#include "sim/system/system_tool.h"

#include <string>
#include <vector>

namespace zsim::system {

// Looks the key up in the machine text as it reads at this call, widening the names and narrowing
// the found value; a missing key stays nullopt, so callers can tell it apart from a key set to an
// empty value.
std::optional<std::string> MachineValue(const std::string& section, const std::string& key) {
    const auto value = plat::ProfileLookup(plat::sim::MachineText(), plat::Widen(section), plat::Widen(key));
    if (!value)
        return std::nullopt;
    return plat::Narrow(*value);
}

bool MachineFault(const std::string& key) {
    // A missing key reads as empty, which is neither "fail" nor a nonzero number, so it never
    // counts as a fault; "FAIL" and "1" trip it, "0" does not.
    const std::string value = MachineValue("Faults", key).value_or("");
    return plat::EqualsNoCase(value, "fail") || plat::ProfileParseInt(plat::Widen(value), 0) != 0;
}

bool IsFolder(const std::wstring& windowsPath) {
    const auto host = plat::host::HostPathOfWindowsPath(windowsPath);
    return host && plat::host::IsHostFolder(*host);
}

void Print(const std::string& text) {
    plat::ConsoleWriteA(text);
}

void PrintError(const std::string& text) {
    plat::ConsoleError(text);
}

} // namespace zsim::system

namespace {

// Drops everything up to the last slash of either kind, lowers the letters, then cuts ".exe", so
// "C:\Windows\System32\PowerShell.EXE" gives "powershell". Lowering first lets an upper-case
// suffix go too. A null argv0 gives an empty name, which matches no program.
std::string StartedName(const wchar_t* argv0) {
    std::string name = plat::Narrow(argv0 ? argv0 : L"");
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    name = plat::AsciiLower(name);
    if (name.ends_with(".exe"))
        name.resize(name.size() - 4);
    return name;
}

int SystemToolMain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(plat::Narrow(argv[i]));
    const std::string name = StartedName(argc > 0 ? argv[0] : nullptr);

    using Main = uint32_t (*)(const std::vector<std::string>&);
    Main main = nullptr;
    if (name == "powershell")
        main = zsim::system::PowerShellMain;
    else if (name == "cmd")
        main = zsim::system::CmdMain;
    else if (name == "shutdown")
        main = zsim::system::ShutdownMain;
    // Any other started name gets the usage text on standard error and 1 is passed to EndProgram.
    if (!main) {
        zsim::system::PrintError(
            "zentor-system-tool: run it as powershell.exe, cmd.exe or shutdown.exe; zentor-sim new-pc places "
            "those copies into the simulated PC (see docs/simulated-pc.md).\n");
        zsim::EndProgram(1);
    }
    std::string joined;
    // Joins the arguments with single spaces, so -s -t 0 journals as "started with -s -t 0"; with
    // no arguments the line is just "started".
    for (const auto& a : args)
        joined += (joined.empty() ? "" : " ") + a;
    plat::sim::Journal(joined.empty() ? std::string("started") : "started with " + joined);
    zsim::EndProgram(main(args));
}

} // namespace

int main(int argc, char** argv) {
    return plat::RunWideMain(argc, argv, SystemToolMain);
}
