/*
 * Wraps the Win32 file, folder and path calls in plain functions that report failure as false,
 * nullopt, -1 or an empty string. A File owns a Handle that holds a UniqueHandle. Its static
 * openers build that Handle through Open, which yields none when CreateFileW fails, so a File can
 * be empty. Every File method reaches the system handle through Held and fails at once when there
 * is none. Close, destruction and moves give the Handle up.
 */
#include "platform/files.h"

#include "platform/win32/unique_handle.h"

#include <windows.h>

namespace plat {

using win::UniqueHandle;

bool PathExists(const std::wstring& path) {
    // A missing path and one whose attributes cannot be read both give INVALID_FILE_ATTRIBUTES, so
    // both report false.
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool CreateFolder(const std::wstring& path) {
    // CreateDirectoryW makes only the last part of the path, and a folder that already exists also
    // reports false.
    return ::CreateDirectoryW(path.c_str(), nullptr) != 0;
}

bool DeleteFileAt(const std::wstring& path) {
    return ::DeleteFileW(path.c_str()) != 0;
}

bool CopyFileReplace(const std::wstring& from, const std::wstring& to) {
    // FALSE as the last argument lets CopyFileW overwrite a target that already exists.
    return ::CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
}

struct File::Handle {
    UniqueHandle file;
};

File::File() = default;
File::File(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
File::~File() = default;
File::File(File&& other) noexcept = default;
File& File::operator=(File&& other) noexcept = default;

namespace {

// A null result leaves the File built from it empty. FILE_ATTRIBUTE_NORMAL counts only when the
// disposition creates a file.
std::unique_ptr<File::Handle> Open(const std::wstring& path, DWORD access, DWORD share, DWORD disposition) {
    UniqueHandle file(
        ::CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        return nullptr;
    return std::make_unique<File::Handle>(File::Handle{std::move(file)});
}

DWORD ShareMode(Share share) {
    // Share::Read lets other openers read the file meanwhile; any other value refuses every kind
    // of sharing.
    return share == Share::Read ? FILE_SHARE_READ : 0;
}

HANDLE Held(const std::unique_ptr<File::Handle>& handle) {
    // A File without a Handle (failed open, Close, moved from) and one whose handle is not valid
    // both give nullptr.
    return handle && handle->file.Valid() ? handle->file.Get() : nullptr;
}

} // namespace

File File::OpenReadWrite(const std::wstring& path, Share share) {
    // OPEN_ALWAYS opens an existing file or creates an empty one. The file pointer starts at
    // offset 0, so a caller that appends calls SeekEnd first.
    return File(Open(path, GENERIC_READ | GENERIC_WRITE, ShareMode(share), OPEN_ALWAYS));
}

File File::OpenRead(const std::wstring& path, Share share) {
    // OPEN_EXISTING fails when the file is missing, and the File is then empty.
    return File(Open(path, GENERIC_READ, ShareMode(share), OPEN_EXISTING));
}

File File::Create(const std::wstring& path) {
    // CREATE_ALWAYS cuts an existing file to zero length, and no other opener may share it.
    return File(Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS));
}

std::optional<uint64_t> File::Length() const {
    const HANDLE h = Held(handle_);
    LARGE_INTEGER size{};
    if (!h || !::GetFileSizeEx(h, &size))
        return std::nullopt;
    return static_cast<uint64_t>(size.QuadPart);
}

bool File::SeekEnd() {
    const HANDLE h = Held(handle_);
    LARGE_INTEGER zero{};
    // A zero offset from FILE_END puts the pointer at the end, so the following Writes append.
    return h && ::SetFilePointerEx(h, zero, nullptr, FILE_END);
}

bool File::Write(std::string_view bytes) {
    const HANDLE h = Held(handle_);
    if (!h)
        return false;
    while (!bytes.empty()) {
        // At most 0x100000 bytes (1 MiB) go to each WriteFile call, so the length always fits a
        // DWORD; 2.5 MiB goes out as 1 MiB, 1 MiB and 0.5 MiB.
        const DWORD chunk = bytes.size() > 0x100000 ? 0x100000 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        // A call that writes nothing counts as failure; otherwise the loop could run forever.
        if (!::WriteFile(h, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        // After a partial write, only the bytes not yet written are sent on the next turn.
        bytes.remove_prefix(written);
    }
    return true;
}

long File::Read(char* buffer, size_t size) {
    const HANDLE h = Held(handle_);
    if (!h)
        return -1;
    // A single call reads at most 1 MiB, so callers loop. It returns the bytes read, 0 at the end
    // of the file, and -1 on error or for an empty File.
    const DWORD chunk = size > 0x100000 ? 0x100000 : static_cast<DWORD>(size);
    DWORD read = 0;
    if (!::ReadFile(h, buffer, chunk, &read, nullptr))
        return -1;
    return static_cast<long>(read);
}

// Writes are not buffered here: WriteFile hands them to the system, where the end of the process,
// however it comes, cannot lose them. Forcing them to the disk at every log record would slow each
// tool step for nothing a killed run needs.
bool File::Flush() {
    // Only reports whether the File holds a handle.
    return Held(handle_) != nullptr;
}

void File::Close() {
    handle_.reset();
}

std::wstring LastErrorMessage() {
    // The error code is read first, before any other call can replace it.
    const DWORD error = ::GetLastError();
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its pointer
    // through the cast argument, which is why LocalFree follows.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // A code the system has no text for gives an empty message.
    std::wstring message = length > 0 && text ? std::wstring(text, length) : std::wstring();
    if (text)
        ::LocalFree(text);
    return message;
}

bool SetCurrentDir(const std::wstring& path) {
    // The current folder belongs to the whole process, so relative paths resolve against it
    // afterwards.
    return ::SetCurrentDirectoryW(path.c_str()) != 0;
}

std::wstring ModuleFileName() {
    // A path longer than the buffer comes back cut and with ERROR_INSUFFICIENT_BUFFER: grow and ask again.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        // GetModuleFileNameW returns the full buffer size when the path was cut. With 260
        // characters and a 300-character path it returns 260, so the buffer doubles to 520 and the
        // call is repeated.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        // The doubling stops at 32768 characters, and a longer answer gives an empty string.
        if (path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
}

std::wstring TempFolder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
    // GetTempPathW returns the length without its NUL, or the size it would need when the buffer
    // is too small, so any result above MAX_PATH counts as failure.
    if (n == 0 || n > MAX_PATH)
        return {};
    std::wstring folder(buffer, n);
    // The trailing backslash lets callers append a file name directly.
    if (folder.back() != L'\\')
        folder += L'\\';
    return folder;
}

std::wstring SystemFolder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    const UINT n = ::GetSystemDirectoryW(buffer, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH)
        return {};
    std::wstring folder(buffer, n);
    // Unlike TempFolder, the system folder comes back without a trailing backslash.
    while (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    return folder;
}

std::wstring CreateUniqueTempFile(const std::wstring& folder, const std::wstring& prefix) {
    wchar_t path[MAX_PATH] = {};
    // With 0 as the unique number, GetTempFileNameW creates the file empty under a generated name,
    // which needs a buffer of MAX_PATH characters.
    if (::GetTempFileNameW(folder.c_str(), prefix.c_str(), 0, path) == 0)
        return {};
    return path;
}

} // namespace plat
