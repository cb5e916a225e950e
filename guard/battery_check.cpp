/*
 * Decides whether the battery lets an update start. BatteryAllowsUpdate takes its threshold from
 * config.ini through MinBatteryPercent, which falls back to kDefaultMinBatteryPercent when the
 * value may have been cut or is not a whole number from 0 to 100. Only a battery that is present
 * and below that threshold stops the update. TellTooLow then logs the message and shows it in the
 * window's error box under the GUI, or on the console unless the run is silent.
 */
#include "guard/battery_check.h"

#include "log/debug_log.h"
#include "log/window_link.h"
#include "platform/console.h"
#include "platform/format.h"
#include "platform/power.h"
#include "platform/text.h"
#include "shared/config.h"
#include "shared/run_options.h"

namespace {

int MinBatteryPercent() {
    const std::wstring text = ReadConfigString(cfg::MinBatteryPercent);
    // A value that fills the buffer may have been cut, and what is left of it means something else.
    const auto percent =
        text.size() + 1 < cfg::MinBatteryPercent.maxChars ? ParseMinBatteryPercent(text) : std::nullopt;
    if (percent)
        return *percent;
    DebugLog(Fmt(L"MinBatteryPercent=%s is not a whole number from 0 to 100: %d%% is used", text,
                 kDefaultMinBatteryPercent));
    return kDefaultMinBatteryPercent;
}

void TellTooLow(const std::wstring& message) {
    DebugLog(message);
    if (RunOptions.gui) {
        // Under the GUI with no window link, the message reaches only the debug log.
        if (WindowLink* window = GetWindowLink())
            window->ShowError(L"Error", message);
    } else if (!RunOptions.silent) {
        plat::ConsoleWrite(message + L"\n");
    }
}

} // namespace

// Only spaces and tabs are trimmed, and only at both ends, so " 30 " gives 30 while "3 0" is left
// for ParseWholeNumber to refuse.
std::optional<int> ParseMinBatteryPercent(std::wstring_view text) {
    const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return plat::ParseWholeNumber(text, 100);
}

bool BatteryAllowsUpdate() {
    const int minimum = MinBatteryPercent();
    // A threshold of 0 accepts any charge, so the battery is not read at all.
    if (minimum == 0) {
        DebugLog(L"Battery not checked: MinBatteryPercent=0");
        return true;
    }
    const plat::BatteryState battery = plat::ReadBatteryState();
    switch (battery.kind) {
    case plat::BatteryState::Kind::None:
        DebugLog(L"No battery in this computer: the update goes on");
        return true;
    case plat::BatteryState::Kind::Unknown:
        DebugLog(L"The battery state cannot be read: the update goes on");
        return true;
    case plat::BatteryState::Kind::Present:
        break;
    }
    // A charge equal to the threshold passes: 25% against a minimum of 25% updates.
    if (battery.percent >= minimum) {
        DebugLog(Fmt(L"Battery at %d%% (at least %d%%), %s", battery.percent, minimum,
                     battery.onMains ? L"on mains power" : L"on battery power"));
        return true;
    }
    TellTooLow(Fmt(L"Battery at %d%%: charge the computer to at least %d%% before updating the dock.",
                   battery.percent, minimum));
    return false;
}
