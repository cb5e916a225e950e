#include "sim/lib/pc_files.h"

#include "platform/clock.h"
#include "platform/format.h"
#include "sim/pc/sim_pc.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zsim {
namespace {

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

  private:
    int fd_;
};

} // namespace

Pc::Pc(std::string root) : root_(std::move(root)) {
    while (root_.size() > 1 && root_.back() == '/')
        root_.pop_back();
}

Pc Pc::FromEnvironment() {
    return Pc(plat::sim::Root());
}

PcLock::PcLock(const Pc& pc) {
    fd_ = ::open(pc.LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0)
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
}

PcLock::~PcLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.ok())
        return std::nullopt;
    std::string out;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return out;
        out.append(buffer, static_cast<size_t>(n));
    }
}

bool ReplaceFile(const std::string& path, std::string_view bytes) {
    const std::string temp = path + FmtA(".new%d", static_cast<int>(::getpid()));
    {
        Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!fd.ok() || !WriteAll(fd.get(), bytes))
            return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool WriteHeldFile(const std::string& path, std::string_view bytes, uint32_t holdMs) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    if (!fd.ok() || ::flock(fd.get(), LOCK_EX) != 0)
        return false;
    const bool ok = ::ftruncate(fd.get(), 0) == 0 && WriteAll(fd.get(), bytes);
    if (holdMs > 0)
        plat::SleepMs(holdMs);
    return ok;
}

} // namespace zsim
