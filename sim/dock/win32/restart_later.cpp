#include "platform/format.h"
#include "platform/text.h"
#include "sim/dock/tool.h"
#include "sim/pc/host.h"
#include "sim/pc/sim_pc.h"

#include <vector>
#include <windows.h>

namespace zsim::dock {

// This program again, detached and without our handles, under the name it was started under (its
// journal lines carry it, as the Linux fork's do); its main takes the argument and waits there.
void RestartDockLater(const Pc& pc, const std::string& token, double seconds) {
    (void)pc; // the copy finds the PC as we did, through the environment it inherits
    const std::wstring file = plat::FromUtf8(plat::host::ProgramFile());
    const std::wstring line = plat::FromUtf8(
        FmtA("\"%s\" %s %s %.3f", plat::host::StartedName(), kRestartLaterArgument, token, seconds));
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(file.c_str(), buffer.data(), nullptr, nullptr, FALSE,
                          DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &info)) {
        plat::sim::Journal("cannot start the dock's restart; it stays off the bus");
        return;
    }
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
}

} // namespace zsim::dock
