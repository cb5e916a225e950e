#include "sim/pc/sim_pc.h"

#include "sim/pc/host_io.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

namespace plat::sim {
namespace {

std::string BaseName(std::string path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CurrentHostDir() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

} // namespace

// Read at every call, not cached: tests and the simulator's own programs switch between simulated
// PCs within one process.
std::string Root() {
    std::string root;
    const char* env = std::getenv("ZENTOR_SIM_ROOT");
    const char* home = std::getenv("HOME");
    if (env && *env)
        root = env;
    else if (home && *home)
        root = std::string(home) + "/.zentor-sim";
    else
        root = "/tmp/zentor-sim";
    // A relative root counts from the current directory of the moment; the simulator sets absolute ones.
    if (root.front() != '/')
        root = CurrentHostDir() + "/" + root;
    while (root.size() > 1 && root.back() == '/')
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
    const char* env = std::getenv("ZENTOR_SIM_TIME_SCALE");
    if (!env || !*env)
        return 1.0;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(env, &end);
    if (errno != 0 || end == env || *end != '\0' || !std::isfinite(value) || value < 1.0)
        return 1.0;
    return value;
}

std::string ProgramName() {
    static const std::string name = [] {
        // The first word of the command line is the program as it was started (a copy of ours may
        // run under another name); /proc/self/exe is the fallback.
        if (auto cmdline = host::ReadHostFile("/proc/self/cmdline")) {
            const std::string first = cmdline->substr(0, cmdline->find('\0'));
            if (!first.empty())
                return BaseName(first);
        }
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n > 0)
            return BaseName(std::string(buffer, static_cast<size_t>(n)));
        return std::string("unknown");
    }();
    return name;
}

void Journal(std::string_view text) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d.%03d ", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(now.tv_nsec / 1000000));
    std::string line = stamp;
    line += ProgramName();
    line += ": ";
    // One record per line, whatever the caller passes.
    for (char c : text)
        line += (c == '\n' || c == '\r') ? ' ' : c;
    line += '\n';

    const std::string root = Root();
    host::MakeFolders(root);
    // One write on an append descriptor keeps lines of concurrent programs whole. The journal is a
    // record for people and tests; failing to write it must not change what the program does.
    host::UniqueFd fd(::open(JournalPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
    if (fd.Valid()) {
        [[maybe_unused]] const ssize_t n = ::write(fd.Get(), line.data(), line.size());
    }
}

} // namespace plat::sim
