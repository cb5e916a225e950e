#pragma once
// The words of a command line, apart from starting anything (so the rule holds on every platform).
#include <string>
#include <vector>

namespace plat {

// Splits a command line by the C runtime's rules (quotes and backslashes). The first word (the
// program) follows the platform's rule: it ends at the first blank unless quoted, and backslashes
// in it are kept as they are.
std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine);

} // namespace plat
