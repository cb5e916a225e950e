// A DLL and a program that nobody should ever load or start: planted beside the updater (or in its
// current folder) under the name of a system DLL or program, each leaves "<its file name>.planted"
// in its own folder when it is loaded or run, so that a test can tell that it was taken.
#include <windows.h>

namespace {

void LeaveMark(HMODULE module) {
    wchar_t path[MAX_PATH + 16] = {};
    const DWORD n = ::GetModuleFileNameW(module, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return;
    lstrcatW(path, L".planted");
    const HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
}

} // namespace

#ifdef PLANTED_DLL
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        LeaveMark(instance);
    return TRUE;
}
#else
// As a control, "load <dll>" loads a DLL by its bare name the usual way (the program's folder first).
int wmain(int argc, wchar_t** argv) {
    LeaveMark(nullptr);
    if (argc == 3 && lstrcmpW(argv[1], L"load") == 0)
        ::LoadLibraryW(argv[2]);
    return 0;
}
#endif
