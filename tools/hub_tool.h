#pragma once
// The hub ISP tool family: their runs are counted and their DEBUG.LOG kept.
#include <string>

// True when the command line, up to its first "." and cut to 10 characters, names a hub tool.
bool IsHubTool(const std::wstring& commandLine);
