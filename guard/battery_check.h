#pragma once
// No update on a low battery: the dock often powers the PC, and stops doing so while it restarts,
// so a PC that runs out of charge half-way leaves the dock's firmware half written.
#include <optional>
#include <string_view>

// The least charge when config.ini does not set it, or sets it to something that is not one.
constexpr int kDefaultMinBatteryPercent = 25;

// Reads the battery before an update changes anything. False when the update must not start: the
// charge is below the threshold of config.ini, and the user has been told why (console unless
// silent, the window's error box, the debug log). A PC without a battery, or whose battery cannot
// be read, updates.
bool BatteryAllowsUpdate();

// The threshold a config.ini value stands for: a whole number from 0 to 100, blanks around it
// allowed; nothing for anything else.
std::optional<int> ParseMinBatteryPercent(std::wstring_view text);
