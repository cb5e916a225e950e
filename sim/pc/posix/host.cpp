// The simulated PC's host services on Linux.
#include "sim/pc/host.h"

#include "sim/pc/posix/host_io.h"
#include "sim/pc/posix/path_map.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <limits.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat::host {
namespace {

// Falls back to "/" when getcwd fails.
std::string CurrentHostDir() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

} // namespace

std::optional<std::string> ReadHostFile(const std::string& path) {
    // Same steps as the shared host_io version: open, reject a folder through fstat, then read to
    // the end.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid())
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || S_ISDIR(st.st_mode))
        return std::nullopt;
    return ReadAll(fd.Get());
}

bool ReplaceHostFile(const std::string& path, std::string_view bytes) {
    struct stat st {};
    const bool existed = ::stat(path.c_str(), &st) == 0;
    // A per-process name in the same folder keeps concurrent replacements from sharing a temporary
    // and keeps the rename on one file system.
    const std::string temp = path + "." + std::to_string(::getpid()) + ".new";
    {
        UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (!fd.Valid())
            return false;
        if (existed)
            ::fchmod(fd.Get(), st.st_mode & 07777);
        if (!WriteAll(fd.Get(), bytes)) {
            ::unlink(temp.c_str());
            return false;
        }
    }
    // The rename swaps in the whole new file at once, so readers see the old contents or the new.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool AppendHostFile(const std::string& path, std::string_view bytes) {
    // O_APPEND puts each write at the current end, even with other appenders.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
    // There is one write call with no retry, so a line is never split across two writes; a short
    // write counts as failure.
    return fd.Valid() && ::write(fd.Get(), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

bool MakeFolders(const std::string& path) {
    if (path.empty())
        return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash)))
        return false;
    // Another process may create it between the check and here; that is as good as creating it.
    return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

bool HostPathExists(const std::string& path) {
    // access follows symbolic links, so a dangling link counts as missing.
    return ::access(path.c_str(), F_OK) == 0;
}

bool IsHostFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> HostPathOfWindowsPath(const std::wstring& path) {
    return pathmap::ToHostPath(path);
}

std::wstring CurrentWindowsFolder() {
    std::vector<char> cwd(PATH_MAX + 1);
    return ::getcwd(cwd.data(), cwd.size()) ? pathmap::ToWindowsPath(cwd.data()) : std::wstring();
}

// flock, the lock the Linux platform layer takes for a file opened without sharing, so that the
// updater sees a sharing violation while the tool writes.
bool WriteHeldFile(const std::string& path, std::string_view bytes, const std::function<void()>& whileHeld) {
    // There is no O_TRUNC: the file is emptied only once the lock is held, so a file still held by
    // another writer is not cut under it.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    if (!fd.Valid() || ::flock(fd.Get(), LOCK_EX) != 0)
        return false;
    // whileHeld runs even when truncating or writing failed; the lock ends when fd closes at
    // return.
    const bool ok = ::ftruncate(fd.Get(), 0) == 0 && WriteAll(fd.Get(), bytes);
    if (whileHeld)
        whileHeld();
    return ok;
}

// Lexically: "." and ".." components go, symbolic links stay as named.
std::string AbsoluteHostPath(const std::string& path) {
    // Example with current folder "/home/u": "../x/./y" becomes "/home/u/../x/./y", the parts
    // become home, x, y, and the result is "/home/x/y".
    const std::string absolute = !path.empty() && path.front() == '/' ? path : CurrentHostDir() + "/" + path;
    std::vector<std::string> parts;
    size_t start = 0;
    // <= lets the text after the last slash, possibly empty, be handled before the loop ends.
    while (start <= absolute.size()) {
        size_t end = absolute.find('/', start);
        if (end == std::string::npos)
            end = absolute.size();
        const std::string part = absolute.substr(start, end - start);
        // ".." at the root is ignored rather than failing.
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

std::string HostFolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    // "/a" gives "/" (the root is kept), "a/b" gives "a", and "a" gives "".
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::string HostNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    // A trailing slash gives an empty name: "a/" gives "".
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void SetEnvironmentValue(const char* name, const std::string& value) {
    ::setenv(name, value.c_str(), 1);
}

std::string ProgramFile() {
    char buffer[PATH_MAX];
    // readlink does not add a terminator, so the length it returns bounds the string.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string StartedName() {
    // The first word of the command line is the program as it was started (a copy of ours may
    // run under another name); the program file is the fallback.
    if (auto cmdline = ReadHostFile("/proc/self/cmdline")) {
        // /proc/self/cmdline holds NUL-separated arguments; the first is argv[0], and
        // "/usr/bin/tool" gives "tool".
        const std::string first = cmdline->substr(0, cmdline->find('\0'));
        if (!first.empty())
            return HostNameOf(first);
    }
    const std::string file = ProgramFile();
    return file.empty() ? std::string("unknown") : HostNameOf(file);
}

Stamp LocalNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    // tm_year counts from 1900 and tm_mon from 0. Milliseconds are nanoseconds divided by 1000000:
    // 123456789 ns gives 123.
    return Stamp{local.tm_year + 1900,
                 local.tm_mon + 1,
                 local.tm_mday,
                 local.tm_hour,
                 local.tm_min,
                 local.tm_sec,
                 static_cast<int>(now.tv_nsec / 1000000)};
}

// An open-file-description lock on the first byte: unlike flock, it and the POSIX record locks
// through which Wine's server keeps LockFileEx see each other.
FileLock::FileLock(const std::string& path) {
    // Read-write access is needed for a write lock; O_CREAT lets the lock file be created on first
    // use.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!fd.Valid())
        return;
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 1;
    int rc;
    do {
        // F_OFD_SETLKW waits for the other holder; an interruption by a signal retries the wait.
        rc = ::fcntl(fd.Get(), F_OFD_SETLKW, &range);
    } while (rc != 0 && errno == EINTR);
    held_ = rc == 0;
    // The descriptor is kept for the object's lifetime even when locking failed, so the destructor
    // closes it either way.
    handle_ = fd.Release();
}

FileLock::~FileLock() {
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_)); // the lock goes with the open file description
}

// errno is saved on construction and restored on destruction, so the simulator's file calls in
// between leave the program's last error as it was.
ErrorKeeper::ErrorKeeper() : saved_(static_cast<uint32_t>(errno)) {}
ErrorKeeper::~ErrorKeeper() {
    errno = static_cast<int>(saved_);
}

} // namespace plat::host
