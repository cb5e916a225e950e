#pragma once
// The command word and the options of a console run.
#include "shared/run_options.h"

#include <string>

// The mode a command word selects, or RunMode::None when the word is unknown.
RunMode RecognizeCommandWord(const std::wstring& word);

// Scans argv[first..argc-1] for "/f", "/s" and "/l [folder]" into RunOptions. False when the
// scan failed (a folder that is not a full path or cannot be created).
bool ScanOptions(int argc, wchar_t** argv, int first);

void PrintUsage();
