#pragma once
// The DLLs of the system that are not among its known DLLs (cfgmgr32, powrprof, iphlpapi, version,
// comctl32), loaded when first needed and from the system folder only: the program runs elevated,
// and a DLL of the same name beside it or in the current folder must never be taken. Imported, the
// loader would look for them in the program's folder first, before the program could say otherwise.
// Each stays loaded for the rest of the process.
#include <windows.h>

namespace plat::win {

// The loaded DLL, or nullptr when the system folder has none of that name.
inline HMODULE SystemLibrary(const wchar_t* name) {
    return ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// Loads every such DLL that the program uses now, before a thread of its own with a window exists:
// a DLL loaded later, on the program's thread while that window's thread needs the loader too, can
// hold both up (the loader's lock on one side, a message sent across on the other).
inline void LoadSystemLibrariesNow() {
    for (const wchar_t* name :
         {L"cfgmgr32.dll", L"powrprof.dll", L"iphlpapi.dll", L"version.dll", L"comctl32.dll"})
        SystemLibrary(name);
}

// One function of such a DLL; nullptr when the DLL or the function is missing, which the caller
// treats as a failing call.
template <typename Fn> Fn SystemFunction(const wchar_t* library, const char* name) {
    const HMODULE module = SystemLibrary(library);
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

} // namespace plat::win
