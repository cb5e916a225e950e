#include "platform/process.h"

#include "platform/format.h"
#include "platform/posix/process_end.h"
#include "platform/text.h"
#include "sim/pc/posix/host_io.h"
#include "sim/pc/sim_pc.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace plat {
namespace {

// Exit codes on Linux keep 8 bits; a parent of ours that wants the full Windows code passes a pipe
// in ZENTOR_SIM_EXIT_FD and reads the 32 bits from it.
int exitFd = -1;

void (*endHook)() = nullptr;

void TakeExitFd() {
    const char* env = std::getenv("ZENTOR_SIM_EXIT_FD");
    if (!env)
        return;
    char* end = nullptr;
    errno = 0;
    const long fd = std::strtol(env, &end, 10);
    if (errno == 0 && end != env && *end == '\0' && fd > STDERR_FILENO && fd < 65536 &&
        ::fcntl(static_cast<int>(fd), F_GETFD) >= 0) {
        exitFd = static_cast<int>(fd);
        // Programs we start are not ours to report for.
        ::fcntl(exitFd, F_SETFD, ::fcntl(exitFd, F_GETFD) | FD_CLOEXEC);
    }
    ::unsetenv("ZENTOR_SIM_EXIT_FD");
}

// The journal shows the code in the width of the program's results: four hexadecimal digits for
// 16-bit ones, eight otherwise.
[[noreturn]] void EndProcess(uint32_t code, int hexDigits) {
    if (void (*hook)() = std::exchange(endHook, nullptr))
        hook();
    std::fflush(stdout);
    std::fflush(stderr);
    sim::Journal(FmtA("exit code=0x%0*X", hexDigits, code));
    if (exitFd >= 0) {
        std::signal(SIGPIPE, SIG_IGN); // a parent that stopped waiting has closed its end

        const char bytes[4] = {static_cast<char>(code & 0xFF), static_cast<char>((code >> 8) & 0xFF),
                               static_cast<char>((code >> 16) & 0xFF),
                               static_cast<char>((code >> 24) & 0xFF)};
        host::WriteAll(exitFd, std::string_view(bytes, sizeof bytes));
        ::close(exitFd);
    }
    // Like the Windows call: the process ends here, without running the destructors of static objects.
    ::_exit(static_cast<int>(code & 0xFF));
}

} // namespace

void SetProcessEndHook(void (*hook)()) {
    endHook = hook;
}

// The programs change their current directory as they work; a relative simulated-PC root must
// keep naming the same folder, for them and for the tools they start.
void AnchorSimRoot() {
    const char* root = std::getenv("ZENTOR_SIM_ROOT");
    if (root == nullptr || root[0] == '/' || root[0] == '\0')
        return;
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) != nullptr)
        ::setenv("ZENTOR_SIM_ROOT", (std::string(cwd) + "/" + root).c_str(), 1);
}

int RunWideMain(int argc, char** argv, WideMain wmain) {
    // A console whose reader went away makes writes fail, as on Windows, instead of ending the
    // program in the middle of an update.
    std::signal(SIGPIPE, SIG_IGN);
    TakeExitFd();
    AnchorSimRoot();
    std::vector<std::wstring> args;
    args.reserve(static_cast<size_t>(argc > 0 ? argc : 0));
    for (int i = 0; i < argc; ++i)
        args.push_back(Widen(argv[i] ? argv[i] : ""));
    std::vector<wchar_t*> pointers;
    for (auto& arg : args)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    EndProcess(static_cast<uint32_t>(wmain(argc, pointers.data())), 4);
}

// The simulated PC has no DLLs.
void LoadDllsFromTheSystemFolderOnly() {}

void ExitProcess(uint32_t code) {
    EndProcess(code, 8);
}

void ExitProcess(uint16_t code) {
    EndProcess(code, 4);
}

} // namespace plat
