/*
 * Thin wrappers over the platform's host file calls and simulation root, plus the Pc path holder.
 */
#include "sim/lib/pc_files.h"

#include "platform/clock.h"
#include "sim/pc/host.h"
#include "sim/pc/sim_pc.h"

namespace zsim {

Pc::Pc(std::string root) : root_(std::move(root)) {
    // Trailing slashes go so the path getters never double them; a lone "/" stays, and "/sim//"
    // becomes "/sim".
    while (root_.size() > 1 && root_.back() == '/')
        root_.pop_back();
}

Pc Pc::FromEnvironment() {
    return Pc(plat::sim::Root());
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    return plat::host::ReadHostFile(path);
}

bool ReplaceFile(const std::string& path, std::string_view bytes) {
    return plat::host::ReplaceHostFile(path, bytes);
}

bool WriteHeldFile(const std::string& path, std::string_view bytes, uint32_t holdMs) {
    return plat::host::WriteHeldFile(path, bytes, [holdMs] {
        if (holdMs > 0)
            plat::SleepMs(holdMs);
    });
}

} // namespace zsim
