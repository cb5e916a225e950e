#pragma once
// The system's own result codes.
#include <cstdint>

constexpr uint16_t kGeneralFailure = 0x1001; // no dock, second instance, bad options, dock lost,
                                             // a battery too low for an update
constexpr uint16_t kToolStartFailed = 0x1002;
constexpr uint16_t kHubRunLimitReached = 0x1004; // a hub tool ran past kMaxHubRuns
constexpr uint16_t kUsageShown = 1;              // an unknown command word: the usage text was printed
