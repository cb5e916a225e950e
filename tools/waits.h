#pragma once
// Waiting between tool runs while the window stays alive, and waiting for a tool's file.
#include <string>

namespace plat {
class Process;
}

// About one second, handling window messages meanwhile; returns early when the given tool ends.
void WaitOneSecond(plat::Process* tool);

void WaitSeconds(int seconds, bool showProgress);
// True when the file could be opened within the time (a file its writer still holds counts as missing).
bool WaitForFile(const std::wstring& fileName, int seconds);
