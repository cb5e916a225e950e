#include "platform/console.h"

#include "platform/text.h"
#include "platform/win32/console_events.h"
#include "platform/win32/system_library.h"

#include <atomic>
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

// A console reads bytes in its own code page, which is not the program's 8-bit one: the letters
// beyond ASCII would show wrong. It gets wide text instead. Output that goes elsewhere (a file, a
// pipe) gets the bytes as before.
bool WriteToConsole(DWORD which, std::wstring_view text) {
    if (muted)
        return true;
    const HANDLE out = ::GetStdHandle(which);
    DWORD mode = 0;
    if (out == nullptr || out == INVALID_HANDLE_VALUE || !::GetConsoleMode(out, &mode))
        return false;
    while (!text.empty()) {
        DWORD written = 0;
        const DWORD chunk = text.size() > 0x4000 ? 0x4000 : static_cast<DWORD>(text.size());
        if (!::WriteConsoleW(out, text.data(), chunk, &written, nullptr) || written == 0)
            return true;
        text.remove_prefix(written);
    }
    return true;
}

} // namespace

void ConsoleWrite(std::wstring_view text) {
    if (!WriteToConsole(STD_OUTPUT_HANDLE, text))
        WriteAll(STD_OUTPUT_HANDLE, Narrow(text));
}

void ConsoleWriteA(std::string_view text) {
    if (!WriteToConsole(STD_OUTPUT_HANDLE, Widen(text)))
        WriteAll(STD_OUTPUT_HANDLE, text);
}

void ConsoleError(std::string_view text) {
    if (!WriteToConsole(STD_ERROR_HANDLE, Widen(text)))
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

// A console that other processes share (the prompt the program was started from) is theirs as much
// as ours: hidden, it would stay hidden after the program ends.
void HideConsoleWindow() {
    DWORD processes[2] = {};
    if (::GetConsoleProcessList(processes, 2) != 1)
        return;
    if (const HWND console = ::GetConsoleWindow())
        ::ShowWindow(console, SW_HIDE);
}

void MuteConsole() {
    muted = true;
}

// Console events arrive on threads of the system's (the control handler's, and the session-end
// window's below); the program is single-threaded. Those threads only note the event and signal the
// program's thread, which hands it to the routine at its next wait. For the end of everything the
// noting thread then waits: the system ends the process once it returns (and anyway after a few
// seconds), and the program's thread needs that time to put the PC back and end the process itself.
namespace {

ConsoleEventRoutine routine = nullptr;
HANDLE signal = nullptr; // manual reset: set while something waits for the program's thread
std::atomic<bool> keepRunning{false};
std::atomic<unsigned> pendingCtrlC{0};
std::atomic<unsigned> pendingCtrlBreak{0};
std::atomic<bool> pendingEnd{false};
bool handling = false; // only ever touched by the program's thread

bool InSessionZero() {
    DWORD session = 1;
    return ::ProcessIdToSessionId(::GetCurrentProcessId(), &session) && session == 0;
}

[[noreturn]] void EndRequested() {
    pendingEnd = true;
    ::SetEvent(signal);
    for (;;)
        ::Sleep(INFINITE);
}

BOOL WINAPI OnConsoleControl(DWORD type) {
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        if (!keepRunning)
            return FALSE; // the system's own handler ends the process
        ++(type == CTRL_C_EVENT ? pendingCtrlC : pendingCtrlBreak);
        ::SetEvent(signal);
        return TRUE;
    case CTRL_LOGOFF_EVENT:
        // In the services' session a user's log-off is not ours: the update goes on.
        if (InSessionZero())
            return TRUE;
        EndRequested();
    case CTRL_CLOSE_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        EndRequested();
    default:
        return FALSE;
    }
}

// A program that uses user32 gets no log-off or shutdown event through its console: those come as
// window messages to its top-level windows. Without a window of its own (the console commands) it
// keeps a hidden one for them, on a thread of its own that does nothing else.
LRESULT CALLBACK SessionWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_QUERYENDSESSION)
        return TRUE;
    if (message == WM_ENDSESSION && wParam && !((lParam & ENDSESSION_LOGOFF) && InSessionZero()))
        EndRequested();
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// Made ready (its window exists, or cannot) before the program's thread goes on.
DWORD WINAPI SessionWindowThread(void* ready) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = SessionWindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ZentorFwUpdateSessionEnd";
    const bool made =
        ::RegisterClassExW(&wc) && ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                                     nullptr, wc.hInstance, nullptr);
    ::SetEvent(static_cast<HANDLE>(ready));
    if (!made)
        return 0;
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&msg);
    return 0;
}

} // namespace

void TakeConsoleEvents(ConsoleEventRoutine eventRoutine) {
    if (routine)
        return;
    signal = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!signal)
        return;
    routine = eventRoutine;
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    win::LoadSystemLibrariesNow();
    const HANDLE ready = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!ready)
        return;
    if (const HANDLE thread = ::CreateThread(nullptr, 0, SessionWindowThread, ready, 0, nullptr)) {
        const HANDLE both[2] = {ready, thread};
        ::WaitForMultipleObjects(2, both, FALSE, 10000);
        ::CloseHandle(thread);
    }
    ::CloseHandle(ready);
}

void KeepRunningOnInterrupt() {
    keepRunning = true;
}

namespace win {

HANDLE ConsoleEventSignal() {
    return handling ? nullptr : signal;
}

void RunPendingConsoleEvents() {
    if (!routine || handling || ::WaitForSingleObject(signal, 0) != WAIT_OBJECT_0)
        return;
    handling = true;
    // Reset first: an event noted from here on sets it again.
    ::ResetEvent(signal);
    for (unsigned n = pendingCtrlC.exchange(0); n > 0; --n)
        routine(ConsoleEvent::CtrlC);
    for (unsigned n = pendingCtrlBreak.exchange(0); n > 0; --n)
        routine(ConsoleEvent::CtrlBreak);
    if (pendingEnd.exchange(false))
        routine(ConsoleEvent::End);
    handling = false;
}

} // namespace win

} // namespace plat
