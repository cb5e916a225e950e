#include "sim/wine/session_end.h"

#include "platform/win32/unique_handle.h"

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

// What the window's thread tells the thread that started it, before it goes on with its messages.
struct Start {
    plat::win::UniqueHandle ready; // set once made is known
    bool made = false;
};

DWORD WINAPI WindowThread(void* parameter) {
    auto& start = *static_cast<Start*>(parameter);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ZentorRunSessionEnd";
    const bool made =
        ::RegisterClassExW(&wc) && ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                                     nullptr, wc.hInstance, nullptr);
    start.made = made;
    ::SetEvent(start.ready.Get()); // start is the starter's, and may be gone from here on
    if (!made)
        return 1;
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&msg);
    return 0;
}

// Waits for every running wineboot.exe to end (each a session end on its way), up to ten seconds.
void WaitForWineboot() {
    const plat::win::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.Valid())
        return;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more;
         more = ::Process32NextW(snapshot.Get(), &entry)) {
        if (::_wcsicmp(entry.szExeFile, L"wineboot.exe") != 0)
            continue;
        const plat::win::UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID));
        if (process.Valid())
            ::WaitForSingleObject(process.Get(), 10000);
    }
}

} // namespace

bool WatchSessionEnd() {
    Start start;
    start.ready.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!start.ready.Valid())
        return false;
    // The thread runs as long as the runner; its handle is not needed.
    const plat::win::UniqueHandle thread(::CreateThread(nullptr, 0, WindowThread, &start, 0, nullptr));
    if (!thread.Valid())
        return false;
    ::WaitForSingleObject(start.ready.Get(), INFINITE);
    return start.made;
}

bool SessionEndAsked() {
    WaitForWineboot();
    return asked;
}

} // namespace zsim::wine
