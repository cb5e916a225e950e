#pragma once
// Running an outside tool and waiting for it, framed in the debug log.
#include <cstdint>
#include <string>

// Hub-tool runs waited for in this process; past 80 the dock is taken as lost.
extern int32_t HubRunCount;
// Number of the next "DEBUG_%u.LOG" copy.
extern uint32_t DebugLogCopyCount;

constexpr int32_t kMaxHubRuns = 80;

uint16_t ExecAndWait(const std::wstring& commandLine, int32_t expectedSeconds, bool showProgress);
