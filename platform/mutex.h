#pragma once
// A named mutex that other processes can see, held until it is released or its holder ends.
#include <memory>
#include <string>

namespace plat {

class NamedMutex {
  public:
    NamedMutex();
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    enum class Result { Created, AlreadyExists, Failed };

    // Creates the mutex with initial ownership. AlreadyExists: another process holds it; Failed:
    // it could not be made at all. In both cases the object holds nothing.
    Result Create(const std::wstring& name);

    // What the backend keeps of a held mutex.
    struct Handle;

  private:
    std::unique_ptr<Handle> handle_;
};

} // namespace plat
