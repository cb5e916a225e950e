#include "platform/clock.h"
#include "platform/format.h"
#include "platform/posix/sim_pc.h"
#include "sim/dock/tool.h"
#include "sim/lib/dock_ops.h"
#include "sim/lib/image.h"

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace zsim::dock {

void Run::Note(const std::string& text) {
    plat::sim::Journal(text);
    log.push_back(text);
}

namespace {

// Runs f on the locked state (saved and machine.ini brought in line afterwards); f's code, or 1
// when the PC has no dock state.
int OnDock(Run& run, const std::function<int(DockState&)>& f) {
    int code = 1;
    const std::string error = ChangeDock(run.pc, [&](DockState& s) {
        code = f(s);
        return true;
    });
    if (!error.empty()) {
        run.Note("failed: " + error);
        return 1;
    }
    return code;
}

bool NeedDock(Run& run, const DockState& s) {
    if (s.Present())
        return true;
    run.Note(s.Flag("Lost") ? "failed: the dock does not answer" : "failed: no dock on the bus");
    return false;
}

bool NeedFilter(Run& run, const DockState& s, int usb) {
    const std::string p = FmtA("U%dFilter", usb);
    if (s.Flag(p + "Installed") && s.Flag(p + "Loaded"))
        return true;
    run.Note(FmtA("failed: the USB%d hub filter driver is not working", usb));
    return false;
}

bool Skipped(Run& run) {
    if (run.Failing())
        run.Note("fault: the tool fails; the dock is left as it was");
    return run.Failing();
}

std::optional<IniSection> Image(Run& run, const std::string& path, const char* component,
                                const std::vector<const char*>& keys) {
    auto image = LoadImage(path, component);
    bool ok = image.has_value();
    for (const char* key : keys) {
        std::string value = ok ? image->Value(key).value_or("") : "";
        if (ok && (!CheckSetting(key, value).empty() || value.empty()))
            ok = false;
        else if (ok)
            image->Set(key, value);
    }
    if (!ok) {
        run.Note("failed: no valid " + std::string(component) + " image " + path);
        return std::nullopt;
    }
    return image;
}

std::string Token() {
    return FmtA("%d-%lld", static_cast<int>(::getpid()),
                static_cast<long long>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

// The dock leaves the bus now and comes back by itself.
void BeginRestart(Run& run, DockState& s, std::string& token) {
    token = Token();
    s.Set("Resetting", token);
}

void FinishRestart(Run& run, const std::string& token) {
    if (token.empty())
        return;
    const auto state = ReadDock(run.pc);
    RestartDockLater(run.pc, token, state ? ParseSecondsOr(state->Get("Reset.Time"), 20) : 20);
}

} // namespace
