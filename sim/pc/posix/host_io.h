#pragma once
// Small helpers over POSIX descriptors shared by the Linux platform sources.
#include "sim/pc/host.h"

#include <optional>
#include <string>
#include <string_view>

namespace plat::host {

// Owns one descriptor; closes it when it goes.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = other.Release();
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset();

  private:
    int fd_ = -1;
};

// Writes every byte, retrying short writes and interruptions.
bool WriteAll(int fd, std::string_view bytes);
// Reads from the current position to the end.
std::optional<std::string> ReadAll(int fd);

} // namespace plat::host
