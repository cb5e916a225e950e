#pragma once
// The console of a console program: standard output, standard error and standard input.
#include <string_view>

namespace plat {

// To a console the text goes as wide text (a console reads bytes in a code page of its own); to a
// file or a pipe as bytes: ConsoleWrite in the 8-bit code page, ConsoleWriteA and ConsoleError
// unchanged.
void ConsoleWrite(std::wstring_view text); // to standard output
void ConsoleWriteA(std::string_view text); // to standard output, 8-bit text
void ConsoleError(std::string_view text);  // to standard error, 8-bit text
// One character of standard input, or -1 when the input has ended or cannot be read.
int ConsoleReadChar();
// Hides the console window, but only when the program is alone on it: a console shared with the
// prompt the program was started from stays as it is.
void HideConsoleWindow();

// What reaches the program from its console: Ctrl+C, Ctrl+Break, and the end of it all (the console
// closed, the user logging off, Windows shutting down; on the simulated PC: SIGINT, SIGQUIT, and
// SIGHUP or SIGTERM).
enum class ConsoleEvent : unsigned char { CtrlC, CtrlBreak, End };
using ConsoleEventRoutine = void (*)(ConsoleEvent event);
// From now on the routine is told of each event, on the program's own thread at its next wait (a
// tool run, a wait, a sleep, the window's idle loop), never on another thread and never inside a
// wait that the routine itself started. After End the system ends the process within seconds
// whatever happens; until then the routine has the program to itself, and should end it.
// Ctrl+C and Ctrl+Break still end the program at once until KeepRunningOnInterrupt.
void TakeConsoleEvents(ConsoleEventRoutine routine);
// From now on Ctrl+C and Ctrl+Break do not end the program; the routine is told of them.
void KeepRunningOnInterrupt();
// From now on standard output and standard error take nothing: for runs that a service starts,
// whose output nobody reads and which must never hold up on it.
void MuteConsole();

} // namespace plat
