#include "platform/mutex.h"

#include "platform/text.h"
#include "sim/pc/posix/host_io.h"
#include "sim/pc/sim_pc.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace plat {

// The lock file's descriptor, whose lock is the mutex.
struct NamedMutex::Handle {
    host::UniqueFd fd;
};

NamedMutex::NamedMutex() = default;
NamedMutex::~NamedMutex() = default;

// A lock file of the simulated PC, held by flock: the kernel frees it when its holder ends in
// any way, as Windows abandons a mutex whose owner died. The file itself stays; only the lock counts.
// The simulated PC has one namespace: every mutex is seen by every process of the PC, whatever the
// scope asked for.
NamedMutex::Result NamedMutex::Create(const std::wstring& name, Scope) {
    handle_.reset();
    std::string fileName = Narrow(name);
    for (auto& c : fileName)
        if (c == '\\' || c == '/')
            c = '_'; // "Global\NAME" and the like name one file
    const std::string folder = sim::Root() + "/mutex";
    if (!host::MakeFolders(folder))
        return Result::Failed;
    host::UniqueFd fd(
        ::open((folder + "/" + fileName + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (!fd.Valid())
        return Result::Failed;
    int rc;
    do {
        rc = ::flock(fd.Get(), LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return errno == EWOULDBLOCK ? Result::AlreadyExists : Result::Failed;
    handle_ = std::make_unique<Handle>(Handle{std::move(fd)});
    return Result::Created;
}

} // namespace plat
