#pragma once
// The simulated PC's clock for the window's timers and the screen's user: PC milliseconds on the
// monotonic clock, as a number that does not wrap as the 32-bit tick count does.
#include "sim/pc/sim_pc.h"

#include <ctime>

namespace plat::win {

inline double PcNowMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const double hostMs = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    return hostMs * sim::TimeScale();
}

// Host nanoseconds for a span of PC milliseconds.
inline long long PcMsToHostNs(double pcMs) {
    return static_cast<long long>(pcMs / sim::TimeScale() * 1e6);
}

} // namespace plat::win
