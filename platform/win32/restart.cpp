#include "platform/restart.h"

#include "platform/win32/unique_handle.h"

#include <windows.h>

namespace plat {

bool EnableShutdownPrivilege() {
    win::UniqueHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.Receive()))
        return false;
    TOKEN_PRIVILEGES privileges{};
    if (!::LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid))
        return false;
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // The call succeeds even when the account lacks the privilege; only the last error says so.
    if (!::AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, nullptr))
        return false;
    return ::GetLastError() == ERROR_SUCCESS;
}

bool RequestRestart() {
    return ::ExitWindowsEx(EWX_REBOOT, 0) != 0; // a normal reboot: no force, no reason code
}

} // namespace plat
