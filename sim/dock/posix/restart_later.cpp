#include "platform/clock.h"
#include "sim/dock/tool.h"
#include "sim/pc/sim_pc.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zsim::dock {

// A grandchild of its own session, so that it outlives the tool and holds nothing of its caller's.
void RestartDockLater(const Pc& pc, const std::string& token, double seconds) {
    const pid_t first = ::fork();
    if (first < 0) {
        plat::sim::Journal("cannot start the dock's restart; it stays off the bus");
        return;
    }
    if (first > 0) {
        int status = 0;
        ::waitpid(first, &status, 0);
        return;
    }
    // Detached: no tie to our parent's pipes (exit code, captured output) or its session.
    ::setsid();
    if (::fork() != 0)
        ::_exit(0);
    for (int fd = 3; fd < 1024; ++fd)
        ::close(fd);
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd)
        ::dup2(null, fd);
    if (null > 2)
        ::close(null);
    plat::SleepMs(static_cast<uint32_t>(seconds * 1000.0));
    BringDockBack(pc, token);
    ::_exit(0);
}

} // namespace zsim::dock
