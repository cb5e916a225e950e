// The thread's message queue and the window's timers.
#include "platform/window.h"

#include "platform/win32/console_events.h"
#include "platform/win32/pc_time.h"
#include "platform/win32/window_state.h"

#include <windows.h>

namespace plat {

using namespace plat::win;

void SetWindowTimer(int timerId, uint32_t milliseconds) {
    if (const HWND hwnd = MainWindow().hwnd)
        ::SetTimer(hwnd, static_cast<UINT_PTR>(timerId), win::HostMilliseconds(milliseconds), nullptr);
}

void KillWindowTimer(int timerId) {
    if (const HWND hwnd = MainWindow().hwnd)
        ::KillTimer(hwnd, static_cast<UINT_PTR>(timerId));
}

bool PeekWindowMessage(WindowMessage& message) {
    MSG msg;
    if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE))
        return false;
    switch (msg.message) {
    case WM_CHAR:
        message = {WindowMessage::Kind::Char, static_cast<uint32_t>(msg.wParam)};
        break;
    case WM_QUIT:
        message = {WindowMessage::Kind::Quit, static_cast<uint32_t>(msg.wParam)};
        break;
    default:
        message = {WindowMessage::Kind::Other, 0};
        break;
    }
    return true;
}

bool PumpWindowMessage() {
    MSG msg;
    if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) || msg.message == WM_QUIT)
        return false;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
    return true;
}

void PostQuitMessage(uint32_t exitCode) {
    ::PostQuitMessage(static_cast<int>(exitCode));
}

// Until a message waits; a console event that comes meanwhile is handed to the program.
void WaitWindowMessage() {
    for (;;) {
        // WaitMessage alone would sleep past a message that was looked at and left in the queue.
        HANDLE console = win::ConsoleEventSignal();
        const DWORD result = ::MsgWaitForMultipleObjectsEx(console ? 1 : 0, &console, INFINITE, QS_ALLINPUT,
                                                           MWMO_INPUTAVAILABLE);
        if (!console || result != WAIT_OBJECT_0)
            return;
        win::RunPendingConsoleEvents();
    }
}

} // namespace plat
