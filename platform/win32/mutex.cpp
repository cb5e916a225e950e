#include "platform/mutex.h"

#include "platform/win32/unique_handle.h"

#include <windows.h>

namespace plat {

struct NamedMutex::Handle {
    win::UniqueHandle mutex;
};

NamedMutex::NamedMutex() = default;
NamedMutex::~NamedMutex() = default;

// The system abandons the mutex when its holder ends in any way, so a killed run never locks out
// the next one.
NamedMutex::Result NamedMutex::Create(const std::wstring& name) {
    handle_.reset();
    win::UniqueHandle mutex(::CreateMutexW(nullptr, TRUE, name.c_str()));
    if (!mutex.Valid())
        return ::GetLastError() == ERROR_ACCESS_DENIED ? Result::AlreadyExists : Result::Failed;
    if (::GetLastError() == ERROR_ALREADY_EXISTS)
        return Result::AlreadyExists;
    handle_ = std::make_unique<Handle>(Handle{std::move(mutex)});
    return Result::Created;
}

} // namespace plat
