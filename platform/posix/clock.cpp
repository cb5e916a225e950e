/*
 * Supplies the simulated PC's local time, tick count and sleep on the host's clocks. Local time
 * follows the host's time zone. The tick count and sleeps are scaled by sim::TimeScale(), so PC
 * time runs faster than host time. While a console event descriptor exists, SleepMs waits on it,
 * so events are handed on mid-sleep; otherwise it sleeps plainly.
 */
#include "platform/clock.h"

#include "platform/posix/console_events.h"

#include "sim/pc/sim_pc.h"

#include <cerrno>
#include <cmath>
#include <ctime>
#include <poll.h>

namespace plat {

LocalTime GetLocalTime() {
    const time_t now = ::time(nullptr);
    tm local{};
    ::localtime_r(&now, &local);
    return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour,        local.tm_min,     local.tm_sec};
}

int64_t LocalSeconds() {
    const time_t now = ::time(nullptr);
    tm local{};
    ::localtime_r(&now, &local);
    // tm_gmtoff adds the zone's offset: at UTC+2 the result is now + 7200, the epoch seconds as
    // read on the local clock.
    return static_cast<int64_t>(now) + local.tm_gmtoff;
}

// The simulated PC's clock runs TimeScale() times faster than the host's.
uint32_t GetTickCount() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const double ms = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    // Going through uint64_t lets the count wrap at 2^32, as a 32-bit tick count does.
    return static_cast<uint32_t>(static_cast<uint64_t>(ms * sim::TimeScale()));
}

// A console event that comes meanwhile is handed to the program, and the sleep goes on.
void SleepMs(uint32_t milliseconds) {
    // For example, 1500 PC ms at a TimeScale of 2 wait 750 host ms: tv_sec 0, tv_nsec 750000000.
    const double hostMs = milliseconds / sim::TimeScale();
    timespec wait{};
    wait.tv_sec = static_cast<time_t>(hostMs / 1000.0);
    wait.tv_nsec = static_cast<long>(std::fmod(hostMs, 1000.0) * 1e6);
    pollfd console{-1, POLLIN, 0};
    while ((console.fd = ConsoleEventFd()) >= 0) {
        timespec before{};
        ::clock_gettime(CLOCK_MONOTONIC, &before);
        const int ready = ::ppoll(&console, 1, &wait, nullptr);
        if (ready == 0)
            return;
        timespec after{};
        ::clock_gettime(CLOCK_MONOTONIC, &after);
        // The host time already spent is taken off the wait, so handled events do not lengthen the
        // sleep.
        const long long left = (wait.tv_sec - (after.tv_sec - before.tv_sec)) * 1000000000LL + wait.tv_nsec -
                               (after.tv_nsec - before.tv_nsec);
        if (left <= 0)
            return;
        wait.tv_sec = static_cast<time_t>(left / 1000000000LL);
        wait.tv_nsec = static_cast<long>(left % 1000000000LL);
        if (ready > 0)
            RunPendingConsoleEvents();
    }
    // If no descriptor is available or an event is being handled, this sleeps plainly and resumes
    // with the remainder after a signal.
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

} // namespace plat
