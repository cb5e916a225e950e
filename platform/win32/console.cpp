#include "platform/console.h"

#include "platform/text.h"

#include <windows.h>

namespace plat {
namespace {

bool muted = false;

// Straight to the handle, unbuffered, so that the order of both streams holds and nothing waits in
// a buffer when the process ends. A console that went away fails the write, which is ignored.
void WriteAll(DWORD which, std::string_view bytes) {
    if (muted)
        return;
    const HANDLE out = ::GetStdHandle(which);
    if (out == nullptr || out == INVALID_HANDLE_VALUE)
        return;
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = bytes.size() > 0x10000 ? 0x10000 : static_cast<DWORD>(bytes.size());
        if (!::WriteFile(out, bytes.data(), chunk, &written, nullptr) || written == 0)
            return;
        bytes.remove_prefix(written);
    }
}

} // namespace

void ConsoleWrite(std::wstring_view text) {
    WriteAll(STD_OUTPUT_HANDLE, Narrow(text));
}

void ConsoleWriteA(std::string_view text) {
    WriteAll(STD_OUTPUT_HANDLE, text);
}

void ConsoleError(std::string_view text) {
    WriteAll(STD_ERROR_HANDLE, text);
}

// One byte at a time, so that no input meant for a program we start is read ahead.
int ConsoleReadChar() {
    const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    if (in == nullptr || in == INVALID_HANDLE_VALUE)
        return -1;
    unsigned char c = 0;
    DWORD read = 0;
    if (!::ReadFile(in, &c, 1, &read, nullptr) || read != 1)
        return -1;
    return c;
}

void HideConsoleWindow() {
    if (const HWND console = ::GetConsoleWindow())
        ::ShowWindow(console, SW_HIDE);
}

void MuteConsole() {
    muted = true;
}

} // namespace plat
