/*
 * Descriptor helpers and three host file operations over POSIX calls. UniqueFd closes what it
 * owns, while WriteAll and ReadAll loop over write and read until done. ReadHostFile opens the
 * file, rejects folders and reads to the end. ReplaceHostFile writes a per-process temporary
 * beside the target and renames it over the target. MakeFolders recurses up to the first ancestor
 * that exists and creates downward from there.
 */
#include "sim/pc/host_io.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::host {

void UniqueFd::Reset() {
    if (fd_ >= 0)
        ::close(fd_);
    // Forgetting the descriptor after closing keeps a second Reset, or the destructor after it,
    // from closing a number that may have been reused.
    fd_ = -1;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // A write may take fewer bytes than offered; the rest is dropped from the front of the
        // view and the loop writes the remainder.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            // A signal can interrupt the call before any byte goes; that is retried rather than
            // reported.
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::optional<std::string> ReadAll(int fd) {
    std::string out;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        // End of file: an empty file gives an empty string, not nothing.
        if (n == 0)
            return out;
        out.append(buffer, static_cast<size_t>(n));
    }
}

std::optional<std::string> ReadHostFile(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid())
        return std::nullopt;
    struct stat st {};
    // Opening a folder read-only succeeds, so fstat is what turns a folder into nothing.
    if (::fstat(fd.Get(), &st) != 0 || S_ISDIR(st.st_mode))
        return std::nullopt;
    return ReadAll(fd.Get());
}

bool MakeFolders(const std::string& path) {
    if (path.empty())
        return false;
    struct stat st {};
    // Something already there settles it: true for a folder, false for a file standing in the way.
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const size_t slash = path.find_last_of('/');
    // slash > 0 stops "/a" from recursing into "", which would fail. For "/a/b/c" with only "/a"
    // present, this recursion reaches "/a", then creates "/a/b" and then "/a/b/c".
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash)))
        return false;
    // Another process may create it between the check and here; that is as good as creating it.
    return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

bool ReplaceHostFile(const std::string& path, std::string_view bytes) {
    struct stat st {};
    const bool existed = ::stat(path.c_str(), &st) == 0;
    // Example: "/tmp/pc/machine.ini.1234.new". The process ID keeps two processes' temporaries
    // apart, and the same folder keeps the rename on one file system.
    const std::string temp = path + "." + std::to_string(::getpid()) + ".new";
    {
        host::UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (!fd.Valid())
            return false;
        if (existed)
            ::fchmod(fd.Get(), st.st_mode & 07777);
        if (!host::WriteAll(fd.Get(), bytes)) {
            ::unlink(temp.c_str());
            return false;
        }
    }
    // The inner scope has closed the descriptor by now, so every byte is in the file before it
    // takes the target's name.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace plat::host
