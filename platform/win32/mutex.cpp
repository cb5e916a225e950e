#include "platform/mutex.h"

#include "platform/win32/unique_handle.h"

#include <windows.h>

namespace plat {

struct NamedMutex::Handle {
    win::UniqueHandle global;
    win::UniqueHandle session;
};

namespace {

// One mutex by one name. A mutex that exists already, or that exists and may not be opened (another
// session's or another account's), is another holder's.
NamedMutex::Result CreateOne(const std::wstring& name, win::UniqueHandle& held) {
    win::UniqueHandle mutex(::CreateMutexW(nullptr, TRUE, name.c_str()));
    if (!mutex.Valid())
        return ::GetLastError() == ERROR_ACCESS_DENIED ? NamedMutex::Result::AlreadyExists
                                                       : NamedMutex::Result::Failed;
    if (::GetLastError() == ERROR_ALREADY_EXISTS)
        return NamedMutex::Result::AlreadyExists;
    held = std::move(mutex);
    return NamedMutex::Result::Created;
}

// Session 0 (the services') names its objects in the global namespace itself: there the plain name
// is the global mutex already held.
bool InSessionZero() {
    DWORD session = 1;
    return ::ProcessIdToSessionId(::GetCurrentProcessId(), &session) && session == 0;
}

} // namespace

NamedMutex::NamedMutex() = default;
NamedMutex::~NamedMutex() = default;

// The system abandons the mutex when its holder ends in any way, so a killed run never locks out
// the next one.
NamedMutex::Result NamedMutex::Create(const std::wstring& name, Scope scope) {
    handle_.reset();
    auto held = std::make_unique<Handle>();
    Result global = Result::Failed;
    if (scope == Scope::Machine) {
        global = CreateOne(L"Global\\" + name, held->global);
        if (global == Result::AlreadyExists)
            return global;
        if (InSessionZero()) {
            if (global == Result::Created)
                handle_ = std::move(held);
            return global;
        }
    }
    const Result session = CreateOne(name, held->session);
    if (session == Result::AlreadyExists)
        return session;
    if (session == Result::Failed && global == Result::Failed)
        return Result::Failed;
    handle_ = std::move(held);
    return Result::Created;
}

} // namespace plat
