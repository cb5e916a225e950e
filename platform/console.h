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

} // namespace plat
