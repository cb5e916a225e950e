#include "platform/files.h"

#include "platform/clock.h"
#include "platform/format.h"
#include "platform/posix/pc_folders.h"
#include "platform/profile_text.h"
#include "sim/pc/machine_ini.h"
#include "sim/pc/posix/host_io.h"
#include "sim/pc/posix/path_map.h"
#include "sim/pc/sim_pc.h"

#include <cerrno>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

using host::UniqueFd;
using pathmap::ToHostPath;

std::optional<struct stat> StatOf(const std::wstring& path) {
    const auto host = ToHostPath(path);
    struct stat st {};
    if (!host || ::stat(host->c_str(), &st) != 0)
        return std::nullopt;
    return st;
}

// Windows sharing across processes, by advisory locks: a writer or an opener without sharing
// holds the file exclusively, readers that share reading hold it together. A lock that cannot be
// taken at once fails the open, as a sharing violation does.
UniqueFd OpenShared(const std::wstring& path, int flags, bool exclusive) {
    const auto host = ToHostPath(path);
    if (!host) {
        errno = ENOTDIR; // a drive that does not exist: "path not found", as on Windows
        return {};
    }
    UniqueFd fd(::open(host->c_str(), flags | O_CLOEXEC, 0666));
    if (!fd.Valid())
        return {};
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        return {};
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR; // Windows answers "Access is denied." for a folder
        return {};
    }
    int rc;
    do {
        rc = ::flock(fd.Get(), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return {};
    return fd;
}

} // namespace

bool PathExists(const std::wstring& path) {
    return StatOf(path).has_value();
}

bool CreateFolder(const std::wstring& path) {
    const auto host = ToHostPath(path);
    return host && ::mkdir(host->c_str(), 0777) == 0;
}

bool DeleteFileAt(const std::wstring& path) {
    const auto host = ToHostPath(path);
    return host && ::unlink(host->c_str()) == 0;
}

bool CopyFileReplace(const std::wstring& from, const std::wstring& to) {
    const auto source = ToHostPath(from);
    const auto target = ToHostPath(to);
    if (!source || !target)
        return false;
    UniqueFd in(::open(source->c_str(), O_RDONLY | O_CLOEXEC));
    struct stat inStat {};
    if (!in.Valid() || ::fstat(in.Get(), &inStat) != 0 || S_ISDIR(inStat.st_mode))
        return false;
    struct stat outStat {};
    if (::stat(target->c_str(), &outStat) == 0 && outStat.st_dev == inStat.st_dev &&
        outStat.st_ino == inStat.st_ino)
        return false; // truncating the target would destroy the source
    // Truncated only once the lock is held, so that a file in use elsewhere is left intact.
    UniqueFd out(::open(target->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, inStat.st_mode & 07777));
    if (!out.Valid() || ::flock(out.Get(), LOCK_EX | LOCK_NB) != 0 || ::ftruncate(out.Get(), 0) != 0)
        return false;
    // Programs are copied as well as data: the copy keeps the source's permissions.
    ::fchmod(out.Get(), inStat.st_mode & 07777);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!host::WriteAll(out.Get(), std::string_view(buffer, static_cast<size_t>(n))))
            return false;
    }
}

// An open descriptor, with the lock that stands for the Windows sharing mode.
struct File::Handle {
    UniqueFd fd;
};

File::File() = default;
File::File(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
File::~File() = default;
File::File(File&& other) noexcept = default;
File& File::operator=(File&& other) noexcept = default;

namespace {

File::Handle* Held(const std::unique_ptr<File::Handle>& handle) {
    return handle && handle->fd.Valid() ? handle.get() : nullptr;
}

// A closed file when the open failed.
std::unique_ptr<File::Handle> HandleOf(UniqueFd fd) {
    if (!fd.Valid())
        return nullptr;
    return std::make_unique<File::Handle>(File::Handle{std::move(fd)});
}

} // namespace

File File::OpenReadWrite(const std::wstring& path, Share) {
    return File(HandleOf(OpenShared(path, O_RDWR | O_CREAT, true)));
}

File File::OpenRead(const std::wstring& path, Share share) {
    return File(HandleOf(OpenShared(path, O_RDONLY, share == Share::None)));
}

File File::Create(const std::wstring& path) {
    UniqueFd fd = OpenShared(path, O_WRONLY | O_CREAT, true);
    if (fd.Valid() && ::ftruncate(fd.Get(), 0) != 0)
        return File();
    return File(HandleOf(std::move(fd)));
}

std::optional<uint64_t> File::Length() const {
    struct stat st {};
    const Handle* h = Held(handle_);
    if (!h || ::fstat(h->fd.Get(), &st) != 0)
        return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

bool File::SeekEnd() {
    const Handle* h = Held(handle_);
    return h && ::lseek(h->fd.Get(), 0, SEEK_END) >= 0;
}

bool File::Write(std::string_view bytes) {
    const Handle* h = Held(handle_);
    return h && host::WriteAll(h->fd.Get(), bytes);
}

long File::Read(char* buffer, size_t size) {
    const Handle* h = Held(handle_);
    if (!h)
        return -1;
    for (;;) {
        const ssize_t n = ::read(h->fd.Get(), buffer, size);
        if (n < 0 && errno == EINTR)
            continue;
        return static_cast<long>(n);
    }
}

// Writes go straight to the kernel, where every process sees them; the simulated PC has no power
// to lose, so there is nothing more to do.
bool File::Flush() {
    return Held(handle_) != nullptr;
}

void File::Close() {
    handle_.reset();
}

bool SetCurrentDir(const std::wstring& path) {
    const auto host = ToHostPath(path);
    return host && ::chdir(host->c_str()) == 0;
}

std::wstring ModuleFileName() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    return pathmap::ToWindowsPath(std::string(buffer, static_cast<size_t>(n)));
}

std::wstring WindowsDirectory() {
    return L"C:\\Windows";
}

// machine.ini [Account] TempFolder: the user's folder for temporary files (a Windows path), so that
// a PC can have one with blanks and letters beyond ASCII; C:\Windows\Temp when it is not set.
std::wstring TempFolder() {
    std::wstring folder =
        ProfileLookup(sim::MachineText(), L"Account", L"TempFolder").value_or(L"C:\\Windows\\Temp\\");
    if (folder.empty())
        folder = L"C:\\Windows\\Temp\\";
    if (folder.back() != L'\\')
        folder += L'\\';
    if (const auto host = ToHostPath(folder))
        host::MakeFolders(*host);
    return folder;
}

std::wstring SystemFolder() {
    return L"C:\\Windows\\System32";
}

std::wstring CreateUniqueTempFile(const std::wstring& folder, const std::wstring& prefix) {
    std::wstring base = folder;
    if (!base.empty() && base.back() != L'\\' && base.back() != L'/')
        base += L'\\';
    // As the Windows call: at most three characters of the prefix, then a 16-bit number in
    // hexadecimal that starts from the clock and counts up until a name is free.
    const std::wstring pre = prefix.substr(0, 3);
    const unsigned start = GetTickCount() & 0xFFFF;
    for (unsigned i = 0; i < 0x10000; ++i) {
        const unsigned unique = (start + i) & 0xFFFF;
        if (unique == 0)
            continue;
        const std::wstring path = Fmt(L"%s%s%X.tmp", base, pre, unique);
        const auto host = ToHostPath(path);
        if (!host)
            return {};
        const int fd = ::open(host->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

} // namespace plat
