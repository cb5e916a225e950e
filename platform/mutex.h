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
    // Where the name is seen: by the processes of the caller's session, or by every process of the
    // PC (the update service's session and every signed-in user's).
    enum class Scope { Session, Machine };

    // Creates the mutex with initial ownership. AlreadyExists: another process holds it (one that
    // the caller may not open counts so too); Failed: it could not be made at all. In both cases the
    // object holds nothing. With Scope::Machine the mutex is held in the PC's global namespace and,
    // for whatever looks for it in the session, under the plain name as well.
    Result Create(const std::wstring& name, Scope scope = Scope::Session);

    // What the backend keeps of a held mutex.
    struct Handle;

  private:
    std::unique_ptr<Handle> handle_;
};

} // namespace plat
