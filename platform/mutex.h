#pragma once
// A named mutex that other processes can see, held until it is released or its holder ends.
#include <string>

namespace plat {

class NamedMutex {
  public:
    NamedMutex() = default;
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Creates the mutex with initial ownership. Returns false when it already existed (another
    // process holds it); the object then holds nothing.
    bool Create(const std::wstring& name);

  private:
    int fd_ = -1;
};

} // namespace plat
