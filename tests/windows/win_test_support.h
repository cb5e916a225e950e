#pragma once
// What the Windows tests share: a scratch folder, the folder of the built programs, and a small
// parent that starts a program with CreateProcessW and reads its whole 32-bit exit code.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <windows.h>

namespace wintest {

// The test programs sit beside the two deliverables in the build's bin folder.
inline std::filesystem::path BinFolder() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
  public:
    ScratchFolder() {
        wchar_t temp[MAX_PATH + 1] = {};
        ::GetTempPathW(MAX_PATH + 1, temp);
        for (unsigned i = ::GetTickCount();; ++i) {
            path_ = std::filesystem::path(temp) / (L"zentor-win-" + std::to_wstring(i));
            if (::CreateDirectoryW(path_.c_str(), nullptr))
                break;
        }
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::wstring& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

inline std::optional<std::string> ReadBytes(const std::filesystem::path& path) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    DWORD n = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0)
        bytes.append(buffer, n);
    ::CloseHandle(file);
    return bytes;
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    ::CloseHandle(file);
}

// A UTF-16LE file with its byte order mark, as text; nothing without the mark.
inline std::optional<std::wstring> ReadUtf16File(const std::filesystem::path& path) {
    const auto bytes = ReadBytes(path);
    if (!bytes || bytes->size() < 2 || (*bytes)[0] != '\xFF' || (*bytes)[1] != '\xFE')
        return std::nullopt;
    std::wstring text;
    for (size_t i = 2; i + 1 < bytes->size(); i += 2)
        text += static_cast<wchar_t>(static_cast<unsigned char>((*bytes)[i]) |
                                     static_cast<unsigned char>((*bytes)[i + 1]) << 8);
    return text;
}

struct RunResult {
    bool started = false;
    bool ended = false;
    uint32_t exitCode = 0;
    std::string output; // standard output and standard error, in the order written
};

// Runs the command line in folder, standard input empty and both output streams into one file, and
// waits up to timeoutMs; a program still running then is ended.
inline RunResult RunProgram(const std::wstring& commandLine, const std::filesystem::path& folder,
                            DWORD timeoutMs = 60000) {
    RunResult result;
    const std::filesystem::path outputPath = folder / L"~output.txt";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE output = ::CreateFileW(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION info{};
    std::wstring line = commandLine;
    result.started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                      folder.c_str(), &startup, &info) != 0;
    ::CloseHandle(output);
    ::CloseHandle(input);
    if (result.started) {
        result.ended = ::WaitForSingleObject(info.hProcess, timeoutMs) == WAIT_OBJECT_0;
        if (!result.ended) {
            ::TerminateProcess(info.hProcess, 1);
            ::WaitForSingleObject(info.hProcess, 5000);
        }
        DWORD code = 0;
        ::GetExitCodeProcess(info.hProcess, &code);
        result.exitCode = code;
        ::CloseHandle(info.hThread);
        ::CloseHandle(info.hProcess);
    }
    result.output = ReadBytes(outputPath).value_or("");
    ::DeleteFileW(outputPath.c_str());
    return result;
}

inline std::wstring Quoted(const std::filesystem::path& path) {
    return L"\"" + path.wstring() + L"\"";
}

} // namespace wintest
