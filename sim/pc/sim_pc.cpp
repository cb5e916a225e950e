#include "sim/pc/sim_pc.h"

#include "sim/pc/host.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace plat::sim {

// Read at every call, not cached: tests and the simulator's own programs switch between simulated
// PCs within one process.
std::string Root() {
    std::string root;
    const auto env = host::EnvironmentValue("ZENTOR_SIM_ROOT");
    const auto home = host::EnvironmentValue("HOME");
    if (env && !env->empty())
        root = *env;
    else if (home && !home->empty())
        root = *home + "/.zentor-sim";
    else
        root = "/tmp/zentor-sim";
    // A relative root counts from the current directory of the moment; the simulator sets absolute ones.
    root = host::AbsoluteHostPath(root);
    while (root.size() > 1 && (root.back() == '/' || root.back() == '\\') && root[root.size() - 2] != ':')
        root.pop_back();
    return root;
}

std::string DriveC() {
    return Root() + "/drive_c";
}
std::string MachineIni() {
    return Root() + "/machine.ini";
}
std::string JournalPath() {
    return Root() + "/journal.log";
}

double TimeScale() {
    const auto env = host::EnvironmentValue("ZENTOR_SIM_TIME_SCALE");
    if (!env || env->empty())
        return 1.0;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(env->c_str(), &end);
    if (errno != 0 || end == env->c_str() || *end != '\0' || !std::isfinite(value) || value < 1.0)
        return 1.0;
    return value;
}

namespace {

std::string& NameSlot() {
    static std::string name;
    return name;
}

} // namespace

std::string ProgramName() {
    std::string& name = NameSlot();
    if (name.empty())
        name = host::StartedName();
    return name;
}

void SetProgramName(std::string name) {
    NameSlot() = std::move(name);
}

void Journal(std::string_view text) {
    JournalAs(ProgramName(), text);
}

void JournalAs(std::string_view program, std::string_view text) {
    const host::Stamp now = host::LocalNow();
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d.%03d ", now.year, now.month, now.day,
                  now.hour, now.minute, now.second, now.millisecond);
    std::string line = stamp;
    line += program;
    line += ": ";
    // One record per line, whatever the caller passes.
    for (char c : text)
        line += (c == '\n' || c == '\r') ? ' ' : c;
    line += '\n';

    const host::ErrorKeeper keep;
    host::MakeFolders(Root());
    // One write on an append handle keeps lines of concurrent programs whole. The journal is a
    // record for people and tests; failing to write it must not change what the program does.
    host::AppendHostFile(JournalPath(), line);
}

} // namespace plat::sim
