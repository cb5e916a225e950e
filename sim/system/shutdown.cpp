// shutdown.exe: the request is journalled; the host itself is never restarted or shut down.
// It fails as Windows' does for an account without the shutdown privilege (machine.ini [Account]
// ShutdownPrivilege=0) and when [Faults] Shutdown=fail.
#include "platform/text.h"
#include "sim/pc/sim_pc.h"
#include "sim/system/system_tool.h"

namespace zsim::system {

uint32_t ShutdownMain(const std::vector<std::string>& args) {
    constexpr uint32_t kAccessDenied = 5;
    constexpr uint32_t kInvalidParameter = 87;
    std::string action;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const std::string option =
            a.size() >= 2 && (a[0] == '-' || a[0] == '/') ? plat::AsciiLower(a.substr(1)) : "";
        if (option == "r" || option == "g")
            action = "restart requested";
        else if (option == "s" || option == "p")
            action = "shutdown requested";
        else if (option == "a")
            action = "shutdown aborted";
        else if ((option == "t" || option == "c" || option == "d") && i + 1 < args.size())
            ++i;
        else if (option != "f")
            action = "?";
    }
    if (action.empty() || action == "?") {
        PrintError("Usage: shutdown [-r | -s | -a] [-t xxx] [-f]\r\n");
        return kInvalidParameter;
    }
    if (MachineFault("Shutdown") || MachineValue("Account", "ShutdownPrivilege").value_or("1") == "0") {
        PrintError("Access is denied.(5)\r\n");
        return kAccessDenied;
    }
    std::string words = "shutdown";
    for (const auto& a : args)
        words += " " + a;
    plat::sim::Journal(action + " (" + words + ")");
    return 0;
}

} // namespace zsim::system
