#pragma once
// The debug log that service engineers read after a failed update: UTF-16LE, one time-stamped
// record per call, appended and closed at once so that a crash loses nothing already written.
#include <string>

void DebugLog(const std::wstring& message);
// Also shows the line in the window when one is up and the run is not silent.
void ShowAndLog(const std::wstring& message);
// ShowAndLog in window mode (RunOptions.gui), DebugLog otherwise.
void ShowOrLog(const std::wstring& message);

// The file the next record goes to, chosen by the run mode and the dock's identity.
std::wstring CurrentLogFile();
