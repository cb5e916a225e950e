/*
 * Implements the descriptor helpers declared in host_io.h. Reset closes and forgets, WriteAll
 * loops until every byte is written, and ReadAll gathers 64 KiB chunks until end of file.
 */
#include "sim/pc/posix/host_io.h"

#include <cerrno>
#include <unistd.h>

namespace plat::host {

void UniqueFd::Reset() {
    if (fd_ >= 0)
        ::close(fd_);
    // Setting -1 makes a repeated Reset, such as the destructor's, do nothing.
    fd_ = -1;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A partial write drops what was taken, and the loop writes the remainder.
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
        // A read of 0 is end of file; an empty file yields an empty string rather than nothing.
        if (n == 0)
            return out;
        out.append(buffer, static_cast<size_t>(n));
    }
}

} // namespace plat::host
