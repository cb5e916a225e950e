#include "platform/console.h"

#include "platform/text.h"
#include "sim/pc/posix/host_io.h"

#include <cerrno>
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

} // namespace plat
