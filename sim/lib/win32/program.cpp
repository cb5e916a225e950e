#include "sim/lib/program.h"

#include "platform/format.h"
#include "platform/process.h"
#include "sim/pc/sim_pc.h"

#include <windows.h>

namespace zsim {

// The shipped Windows platform layer journals nothing: the simulator's programs journal their end
// themselves, as the Linux layer does for them.
void EndProgram(uint32_t code) {
    plat::sim::Journal(FmtA("exit code=0x%08X", code));
    plat::ExitProcess(code);
}

// A start that asks for a window state (ShellExecuteEx does, with SW_HIDE or SW_SHOW) says so in the
// start-up information; the updater's CreateProcess with CREATE_NO_WINDOW asks for none.
bool WindowShown() {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    ::GetStartupInfoW(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 && startup.wShowWindow != SW_HIDE;
}

} // namespace zsim
