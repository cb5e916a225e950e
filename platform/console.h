#pragma once
// The console of a console program: standard output, standard error and standard input.
#include <string_view>

namespace plat {

void ConsoleWrite(std::wstring_view text); // to standard output, as 8-bit text
void ConsoleWriteA(std::string_view text); // to standard output, bytes unchanged
void ConsoleError(std::string_view text);  // to standard error
// One character of standard input, or -1 when the input has ended or cannot be read.
int ConsoleReadChar();
void HideConsoleWindow();
// From now on standard output and standard error take nothing: for runs that a service starts,
// whose output nobody reads and which must never hold up on it.
void MuteConsole();

} // namespace plat
