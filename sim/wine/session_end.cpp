#include "sim/wine/session_end.h"

#include <atomic>
#include <cwchar>
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

namespace zsim::wine {
namespace {

std::atomic<bool> asked{false};

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_QUERYENDSESSION) {
        asked = true;
        return FALSE;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

DWORD WINAPI WindowThread(void* ready) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ZentorRunSessionEnd";
    const bool made =
        ::RegisterClassExW(&wc) && ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                                     nullptr, wc.hInstance, nullptr);
    ::SetEvent(static_cast<HANDLE>(ready));
    if (!made)
        return 1;
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&msg);
    return 0;
}

// Waits for every running wineboot.exe to end (each a session end on its way), up to ten seconds.
void WaitForWineboot() {
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        if (::_wcsicmp(entry.szExeFile, L"wineboot.exe") != 0)
            continue;
        if (const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID)) {
            ::WaitForSingleObject(process, 10000);
            ::CloseHandle(process);
        }
    }
    ::CloseHandle(snapshot);
}

} // namespace

bool WatchSessionEnd() {
    const HANDLE ready = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!ready)
        return false;
    const HANDLE thread = ::CreateThread(nullptr, 0, WindowThread, ready, 0, nullptr);
    bool made = false;
    if (thread) {
        ::WaitForSingleObject(ready, INFINITE);
        DWORD code = STILL_ACTIVE;
        made = !::GetExitCodeThread(thread, &code) || code == STILL_ACTIVE;
        ::CloseHandle(thread);
    }
    ::CloseHandle(ready);
    return made;
}

bool SessionEndAsked() {
    WaitForWineboot();
    return asked;
}

} // namespace zsim::wine
