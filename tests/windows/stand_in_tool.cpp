// A stand-in for the outside tools in the Windows tests. What it does comes from its arguments:
//   exit <hex>          ends with that exit code
//   print <n>           writes n bytes to standard output, then a line to standard error, then
//                       the rest, so that a reader sees the order in which they were written
//   hang                writes "started\n" and sleeps until it is ended
//   args                writes each argument (wide, as UTF-8) on a line of its own
//   /U                  the hub tool as Halvet starts it: records its arguments and the show state
//                       it was started with in StandIn.txt, and ends with the code in
//                       StandInExit.txt (hexadecimal; 0 when the file is missing)
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <windows.h>

extern "C" {
struct StandInStartupInfo {
    int newMode;
};
int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int expandWildcards, StandInStartupInfo* info);
}

namespace {

void Write(DWORD which, const std::string& bytes) {
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(which), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::string Utf8(const wchar_t* text) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<size_t>(n) : 1, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

int HubTool(int argc, wchar_t** argv) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    ::GetStartupInfoW(&startup);
    std::string record = "args:";
    for (int i = 1; i < argc; ++i)
        record += " " + Utf8(argv[i]);
    const int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1;
    record += "\r\nshow: " + std::to_string(show) + "\r\n";
    if (FILE* f = std::fopen("StandIn.txt", "wb")) {
        std::fwrite(record.data(), 1, record.size(), f);
        std::fclose(f);
    }
    unsigned long code = 0;
    if (FILE* f = std::fopen("StandInExit.txt", "rb")) {
        if (std::fscanf(f, "%lx", &code) != 1)
            code = 0;
        std::fclose(f);
    }
    return static_cast<int>(code);
}

} // namespace

int main() {
    int argc = 0;
    wchar_t** argv = nullptr;
    wchar_t** env = nullptr;
    StandInStartupInfo info{0};
    if (__wgetmainargs(&argc, &argv, &env, 0, &info) != 0 || argc < 2)
        return 1;
    const std::wstring verb = argv[1];
    if (verb == L"exit" && argc > 2)
        ::ExitProcess(static_cast<UINT>(std::wcstoul(argv[2], nullptr, 16)));
    if (verb == L"print" && argc > 2) {
        const long n = std::wcstol(argv[2], nullptr, 10);
        std::string bytes;
        for (long i = 0; i < n; ++i)
            bytes += static_cast<char>('a' + i % 26);
        const size_t half = bytes.size() / 2;
        Write(STD_OUTPUT_HANDLE, bytes.substr(0, half));
        Write(STD_ERROR_HANDLE, "<stderr>\n");
        Write(STD_OUTPUT_HANDLE, bytes.substr(half));
        return 0;
    }
    if (verb == L"hang") {
        Write(STD_OUTPUT_HANDLE, "started\n");
        for (;;)
            ::Sleep(1000);
    }
    if (verb == L"args") {
        for (int i = 2; i < argc; ++i)
            Write(STD_OUTPUT_HANDLE, Utf8(argv[i]) + "\n");
        return 0;
    }
    if (verb == L"/U")
        return HubTool(argc, argv);
    return 1;
}
