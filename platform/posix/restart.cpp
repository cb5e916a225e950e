// Restarting the simulated PC: the request is journalled; the host is never restarted.
//   [Account]  ShutdownPrivilege=1|0 (default 1): whether the account holds the shutdown privilege
//   [Faults]   OpenProcessToken=fail, ExitWindowsEx=fail
#include "platform/restart.h"

#include "platform/profile_text.h"
#include "sim/pc/machine_ini.h"
#include "sim/pc/sim_pc.h"

namespace plat {

bool EnableShutdownPrivilege() {
    const std::wstring text = sim::MachineText();
    if (sim::FaultRequested(text, L"OpenProcessToken"))
        return false;
    return ProfileParseInt(ProfileLookup(text, L"Account", L"ShutdownPrivilege").value_or(L"1"), 1) != 0;
}

bool RequestRestart() {
    if (sim::FaultRequested(sim::MachineText(), L"ExitWindowsEx"))
        return false;
    sim::Journal("restart requested");
    return true;
}

} // namespace plat
