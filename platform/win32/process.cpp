#include "platform/process.h"

#include <cstdio>
#include <string>
#include <vector>
#include <windows.h>

// The C runtime's own splitting of the wide command line, which a wide-character entry point gets.
extern "C" {
struct ZentorStartupInfo {
    int newMode;
};
int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int expandWildcards, ZentorStartupInfo* info);
}

namespace plat {

// The 8-bit arguments of main are in the ANSI code page and lose what it cannot hold; the
// arguments come again from the wide command line, split by the runtime as for a wide entry point.
int RunWideMain(int, char**, WideMain wmain) {
    int wideCount = 0;
    wchar_t** wideArgs = nullptr;
    wchar_t** environment = nullptr;
    ZentorStartupInfo info{0};
    if (__wgetmainargs(&wideCount, &wideArgs, &environment, 0, &info) != 0 || wideArgs == nullptr) {
        wideCount = 0;
        wideArgs = nullptr;
    }
    std::vector<std::wstring> args;
    for (int i = 0; i < wideCount; ++i)
        args.emplace_back(wideArgs[i] ? wideArgs[i] : L"");
    std::vector<wchar_t*> pointers;
    for (auto& arg : args)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    ExitProcess(static_cast<uint32_t>(wmain(static_cast<int>(args.size()), pointers.data())));
}

// SetDefaultDllDirectories is looked up, not imported: without it (a Windows 7 without its update)
// the program still starts.
void LoadDllsFromTheSystemFolderOnly() {
    using SetDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    const auto set = kernel ? reinterpret_cast<SetDirectoriesFn>(reinterpret_cast<void*>(
                                  ::GetProcAddress(kernel, "SetDefaultDllDirectories")))
                            : nullptr;
    if (set)
        set(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

void ExitProcess(uint32_t code) {
    std::fflush(stdout);
    std::fflush(stderr);
    ::ExitProcess(code);
}

void ExitProcess(uint16_t code) {
    ExitProcess(static_cast<uint32_t>(code));
}

} // namespace plat
