/*
 * Derives a Windows PC program's journal name from its file name and sets that name once per
 * process.
 */
#include "sim/wine/linux_name.h"

#include "platform/text.h"
#include "sim/pc/host.h"
#include "sim/pc/sim_pc.h"

namespace zsim::wine {

std::string LinuxName(const std::string& file) {
    std::string name = plat::host::HostNameOf(file);
    // A bare ".exe" stays as it is; "Tool.EXE" gives "Tool".
    if (name.size() > 4 && plat::EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".exe"))
        name.resize(name.size() - 4);
    return name;
}

void JournalUnderLinuxName() {
    // A function-local static, so the name is set by the first call only.
    static const bool named = [] {
        plat::sim::SetProgramName(LinuxName(plat::host::StartedName()));
        return true;
    }();
    (void)named;
}

void JournalCall(const std::string& dll, const std::string& call, unsigned long result) {
    JournalUnderLinuxName();
    plat::sim::Journal(dll + ": " + call + " = " + std::to_string(result));
}

} // namespace zsim::wine
