// The simulated PC's own library where the Windows PC under Wine meets it: the PC's lock, which Wine's
// LockFileEx must see, and registry.ini read key by key, as the runner under Wine copies it.
#include "sim/pc/host.h"
#include "sim/pc/registry_ini.h"
#include "sim/pc/state_file.h"
#include "temp_sim_root.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// What another process's POSIX record lock on the lock file's first byte gets: Wine's server keeps
// a Windows program's LockFileEx as exactly such a lock. 0: it got the lock; 1: refused.
int RecordLockInAnotherProcess(const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(path.c_str(), O_RDWR);
        struct flock range {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        range.l_start = 0;
        range.l_len = 1;
        const bool got = fd >= 0 && ::fcntl(fd, F_SETLK, &range) == 0;
        ::_exit(got ? 0 : (errno == EAGAIN || errno == EACCES ? 1 : 2));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SimPcLock, AWindowsProgramUnderWineWaitsWhileTheLockIsHeldAndGetsItAfter) {
    TempSimRoot sim;
    const std::string lockFile = sim.Root() + "/sim.lock";
    {
        const plat::sim::PcLock lock;
        ASSERT_TRUE(lock.Held());
        EXPECT_EQ(RecordLockInAnotherProcess(lockFile), 1);
    }
    EXPECT_EQ(RecordLockInAnotherProcess(lockFile), 0);
}

TEST(SimPcRegistryDoc, ListsKeysOnceInFileOrderAndTheValuesOfTheFirstSection) {
    const plat::sim::RegistryDoc doc(L"; comment\r\n"
                                     L"[HKCU\\SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE\\PWRUSB]\r\n"
                                     L"ACPowerIndex=dword:0x00000001\r\n"
                                     L"; a comment is no value\r\n"
                                     L"defaultExecutionPolicy = sz: Remote Signed \r\n"
                                     L"[HKLM\\SYSTEM\\CurrentControlSet\\Services\\nhi]\r\n"
                                     L"@=sz:default\r\n"
                                     L"[hkcu\\software\\brenmar\\ty-dock-fwupdate\\pwrusb]\r\n"
                                     L"Later=dword:0x00000002\r\n"
                                     L"[HKCU\\Empty]\r\n");
    EXPECT_EQ(doc.Keys(),
              (std::vector<std::wstring>{L"HKCU\\SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE\\PWRUSB",
                                         L"HKLM\\SYSTEM\\CurrentControlSet\\Services\\nhi", L"HKCU\\Empty"}));
    using Values = std::vector<std::pair<std::wstring, std::wstring>>;
    // The first section of a name counts, as for every read of the file.
    EXPECT_EQ(
        doc.Values(L"HKCU\\software\\Brenmar\\TY-DOCK-FWUPDATE\\PWRUSB"),
        (Values{{L"ACPowerIndex", L"dword:0x00000001"}, {L"defaultExecutionPolicy", L"sz: Remote Signed "}}));
    EXPECT_EQ(doc.Values(L"HKLM\\SYSTEM\\CurrentControlSet\\Services\\nhi"), (Values{{L"@", L"sz:default"}}));
    EXPECT_EQ(doc.Values(L"HKCU\\Empty"), Values{});
    EXPECT_EQ(doc.Values(L"HKCU\\Missing"), Values{});
}

} // namespace
