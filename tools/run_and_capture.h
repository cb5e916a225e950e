#pragma once
// Running a command line hidden and returning what it printed.
#include <cstdint>
#include <string>

// Longer command lines are refused (empty result).
constexpr size_t kMaxCaptureCommandChars = 1023;
// How long a captured command may run before it is ended.
constexpr uint32_t kCaptureLimitMs = 120000;

std::wstring RunAndCapture(const std::wstring& commandLine);
