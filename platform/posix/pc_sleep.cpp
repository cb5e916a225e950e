#include "platform/posix/pc_sleep.h"

#include "platform/format.h"
#include "platform/posix/pc_time.h"
#include "sim/pc/machine_ini.h"
#include "sim/pc/power_manager.h"
#include "sim/pc/sim_pc.h"

#include <algorithm>
#include <vector>

namespace plat {
namespace {

struct SleepModel {
    double idleSinceMs = win::PcNowMs();
    double nextLookMs = 0;
    std::vector<std::wstring> requests; // the reasons of the requests held
    bool heldOffNoted = false;
};

SleepModel& Model() {
    static SleepModel model;
    return model;
}

// The idle time counts from the start of the process.
[[maybe_unused]] const SleepModel& g_started = Model();

} // namespace

void NotePcUserInput() {
    Model().idleSinceMs = win::PcNowMs();
}

void NoteKeepAwake(const std::wstring& reason, bool held) {
    SleepModel& m = Model();
    if (held) {
        m.requests.push_back(reason);
        return;
    }
    const auto it = std::find(m.requests.begin(), m.requests.end(), reason);
    if (it != m.requests.end())
        m.requests.erase(it);
    if (m.requests.empty())
        m.heldOffNoted = false;
}

void CheckPcIdleSleep() {
    SleepModel& m = Model();
    const double now = win::PcNowMs();
    // machine.ini is read at most once a PC second, however often the program waits.
    if (now < m.nextLookMs)
        return;
    m.nextLookMs = now + 1000;
    const uint32_t sleepSeconds = sim::IdleSleepSeconds(sim::MachineText());
    const double idleMs = now - m.idleSinceMs;
    if (sleepSeconds == 0 || idleMs < sleepSeconds * 1000.0)
        return;
    const auto idleSeconds = static_cast<long long>(idleMs / 1000);
    if (!m.requests.empty()) {
        if (!m.heldOffNoted)
            sim::Journal(
                FmtA("sleep held off by a power request (%s): idle for %lld s, the power scheme sleeps "
                     "after %u s",
                     m.requests.front(), idleSeconds, sleepSeconds));
        m.heldOffNoted = true;
        return;
    }
    sim::Journal(FmtA("the PC would have gone to sleep: idle for %lld s, the power scheme sleeps after %u s",
                      idleSeconds, sleepSeconds));
    m.idleSinceMs = now; // woken at once, as by its user
}

} // namespace plat
