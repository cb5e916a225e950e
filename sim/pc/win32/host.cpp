// The simulated PC's host services for the Windows build of the simulator's programs, which run
// under Wine on the same PC folder as the Linux ones (reached through drive Z:).
#include "sim/pc/host.h"

#include "platform/text.h"
#include "platform/win32/unique_handle.h"

#include <vector>
#include <windows.h>

namespace plat::host {
namespace {

std::wstring Wide(const std::string& utf8) {
    return FromUtf8(utf8);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 0x100000 ? 0x100000 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

} // namespace

std::optional<std::string> ReadHostFile(const std::string& path) {
    const win::UniqueHandle file(::CreateFileW(Wide(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        return std::nullopt;
    std::string out;
    char buffer[65536];
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr))
            return std::nullopt;
        if (read == 0)
            return out;
        out.append(buffer, read);
    }
}

// MoveFileEx with MOVEFILE_REPLACE_EXISTING is one rename(2) under Wine.
bool ReplaceHostFile(const std::string& path, std::string_view bytes) {
    const std::wstring target = Wide(path);
    const std::wstring temp = target + L"." + std::to_wstring(::GetCurrentProcessId()) + L".new";
    {
        const win::UniqueHandle file(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.Valid())
            return false;
        if (!WriteAll(file.Get(), bytes)) {
            ::DeleteFileW(temp.c_str());
            return false;
        }
    }
    if (!::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        ::DeleteFileW(temp.c_str());
        return false;
    }
    return true;
}

// A handle with append access only writes at the end in one piece (Wine opens the file with
// O_APPEND), so the lines of Linux and Windows programs stay whole side by side.
bool AppendHostFile(const std::string& path, std::string_view bytes) {
    const win::UniqueHandle file(::CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA, kShareAll, nullptr,
                                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file.Valid() &&
           ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

bool MakeFolders(const std::string& path) {
    if (path.empty())
        return false;
    if (IsHostFolder(path))
        return true;
    size_t end = path.size();
    while (end > 0 && IsSeparator(path[end - 1]))
        --end;
    const size_t slash = path.find_last_of("/\\", end == 0 ? 0 : end - 1);
    if (slash != std::string::npos && slash > 0 && path[slash - 1] != ':' &&
        !MakeFolders(path.substr(0, slash)))
        return false;
    return ::CreateDirectoryW(Wide(path).c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

bool HostPathExists(const std::string& path) {
    return ::GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsHostFolder(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<std::string> HostPathOfWindowsPath(const std::wstring& path) {
    return ToUtf8(path);
}

std::wstring CurrentWindowsFolder() {
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    if (size == 0)
        return L"";
    std::vector<wchar_t> folder(size);
    const DWORD length = ::GetCurrentDirectoryW(size, folder.data());
    return length > 0 && length < size ? std::wstring(folder.data(), length) : std::wstring();
}

// Without sharing, as the tools write: the updater's open fails with a sharing violation meanwhile.
// A reader that holds the file for a moment is waited for, as flock waits on Linux.
bool WriteHeldFile(const std::string& path, std::string_view bytes, const std::function<void()>& whileHeld) {
    const std::wstring name = Wide(path);
    HANDLE opened = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 500; ++attempt) {
        opened = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        if (opened != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_SHARING_VIOLATION)
            break;
        ::Sleep(10);
    }
    const win::UniqueHandle file(opened);
    if (!file.Valid())
        return false;
    const bool ok = ::SetEndOfFile(file.Get()) && WriteAll(file.Get(), bytes);
    if (whileHeld)
        whileHeld();
    return ok;
}

// "/tmp/pc" is the host's folder, which Wine shows on drive Z:; anything else as Windows resolves it.
std::string AbsoluteHostPath(const std::string& path) {
    if (!path.empty() && path.front() == '/' && (path.size() < 2 || path[1] != '/')) {
        std::string out = "Z:" + path;
        for (char& c : out)
            if (c == '/')
                c = '\\';
        return AbsoluteHostPath(out);
    }
    const std::wstring wide = Wide(path.empty() ? std::string(".") : path);
    const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::vector<wchar_t> buffer(size + 1);
    const DWORD length = ::GetFullPathNameW(wide.c_str(), size + 1, buffer.data(), nullptr);
    return length == 0 || length > size ? path : ToUtf8(std::wstring_view(buffer.data(), length));
}

std::string HostFolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return std::string();
    // The root of a drive keeps its separator ("Z:\").
    return path.substr(0, slash > 0 && path[slash - 1] == ':' ? slash + 1 : slash);
}

std::string HostNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> EnvironmentValue(const char* name) {
    const std::wstring wideName = Wide(name);
    const DWORD size = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::vector<wchar_t> buffer(size);
    const DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), buffer.data(), size);
    if (length >= size)
        return std::nullopt;
    return ToUtf8(std::wstring_view(buffer.data(), length));
}

void SetEnvironmentValue(const char* name, const std::string& value) {
    ::SetEnvironmentVariableW(Wide(name).c_str(), Wide(value).c_str());
}

std::string ProgramFile() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return std::string();
        if (length < buffer.size())
            return ToUtf8(std::wstring_view(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
}

// The file the system found for the command line (which may have left out ".exe"), as the Linux
// platform layer starts a program under the path it found.
std::string StartedName() {
    const std::string file = ProgramFile();
    return file.empty() ? std::string("unknown") : HostNameOf(file);
}

Stamp LocalNow() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return Stamp{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

// LockFileEx on the first byte; Wine keeps it as a POSIX record lock of its server on the host
// file, which the Linux programs' open-file-description locks see.
FileLock::FileLock(const std::string& path) {
    const HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    handle_ = reinterpret_cast<intptr_t>(file);
    OVERLAPPED range{};
    held_ = ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &range) != 0;
}

FileLock::~FileLock() {
    if (handle_ == -1)
        return;
    const HANDLE file = reinterpret_cast<HANDLE>(handle_);
    if (held_) {
        OVERLAPPED range{};
        ::UnlockFileEx(file, 0, 1, 0, &range);
    }
    ::CloseHandle(file);
}

ErrorKeeper::ErrorKeeper() : saved_(::GetLastError()) {}
ErrorKeeper::~ErrorKeeper() {
    ::SetLastError(saved_);
}

} // namespace plat::host
