#pragma once
// Running a command line hidden and returning what it printed.
#include <string>

// Longer command lines are refused (empty result).
constexpr size_t kMaxCaptureCommandChars = 1023;

std::wstring RunAndCapture(const std::wstring& commandLine);
