#include "platform/console.h"

#include "platform/posix/console_events.h"
#include "platform/text.h"
#include "sim/pc/posix/host_io.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace plat {
namespace {

bool muted = false;

} // namespace

// Straight to the descriptors, unbuffered: text written to standard output and standard error
// keeps its order, and nothing is left in a buffer when the process ends.
void ConsoleWrite(std::wstring_view text) {
    if (!muted)
        host::WriteAll(STDOUT_FILENO, Narrow(text));
}

void ConsoleWriteA(std::string_view text) {
    if (!muted)
        host::WriteAll(STDOUT_FILENO, text);
}

void ConsoleError(std::string_view text) {
    if (!muted)
        host::WriteAll(STDERR_FILENO, text);
}

// One byte at a time, so that no input meant for a program we start is read ahead.
int ConsoleReadChar() {
    unsigned char c = 0;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n == 1)
            return c;
        if (n < 0 && errno == EINTR)
            continue;
        return -1;
    }
}

// A Linux console program has no window of its own to hide.
void HideConsoleWindow() {}

void MuteConsole() {
    muted = true;
}

// The console's events are the terminal's signals. The handler only notes them and makes a
// descriptor readable; the waits hand them to the program's routine on its own thread.
namespace {

ConsoleEventRoutine routine = nullptr;
int eventPipe[2] = {-1, -1};
volatile sig_atomic_t keepRunning = 0;
volatile sig_atomic_t pendingCtrlC = 0;
volatile sig_atomic_t pendingCtrlBreak = 0;
volatile sig_atomic_t pendingEnd = 0;
bool handling = false;

void OnSignal(int number) {
    const int savedErrno = errno;
    if (number == SIGINT || number == SIGQUIT) {
        if (!keepRunning) {
            // As the system's own handler: the program ends.
            ::signal(number, SIG_DFL);
            ::raise(number);
            return;
        }
        if (number == SIGINT)
            pendingCtrlC = pendingCtrlC + 1;
        else
            pendingCtrlBreak = pendingCtrlBreak + 1;
    } else {
        pendingEnd = 1;
    }
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(eventPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

void TakeConsoleEvents(ConsoleEventRoutine eventRoutine) {
    if (routine || ::pipe2(eventPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    routine = eventRoutine;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGHUP, SIGTERM})
        ::sigaction(number, &action, nullptr);
}

void KeepRunningOnInterrupt() {
    keepRunning = 1;
    if (!routine)
        return;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGINT, SIGQUIT})
        ::sigaction(number, &action, nullptr);
}

int ConsoleEventFd() {
    return handling ? -1 : eventPipe[0];
}

void RunPendingConsoleEvents() {
    if (!routine || handling)
        return;
    char drained[64];
    bool any = false;
    while (::read(eventPipe[0], drained, sizeof drained) > 0)
        any = true;
    if (!any && !pendingCtrlC && !pendingCtrlBreak && !pendingEnd)
        return;
    handling = true;
    while (pendingCtrlC > 0) {
        pendingCtrlC = pendingCtrlC - 1;
        routine(ConsoleEvent::CtrlC);
    }
    while (pendingCtrlBreak > 0) {
        pendingCtrlBreak = pendingCtrlBreak - 1;
        routine(ConsoleEvent::CtrlBreak);
    }
    if (pendingEnd) {
        pendingEnd = 0;
        routine(ConsoleEvent::End);
    }
    handling = false;
}

} // namespace plat
