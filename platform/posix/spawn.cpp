// Starting programs by Windows command line on Linux, and waiting for them.
//
// The program is looked up the way CreateProcess does for a command line without a folder, but
// only in the places that belong to the simulated PC: the running program's folder, the current
// directory, then C:\Windows\System32 and C:\Windows. The host's PATH is never searched, so that a
// host program can never stand in for a tool the PC lacks.
//
// Linux keeps only 8 bits of an exit status. Our own programs hand their full 32-bit code back
// through a pipe named in ZENTOR_SIM_EXIT_FD (see ExitProcess); for anything else the 8-bit status
// is taken. A child killed by a signal that Terminate did not send ends with 128 + the signal
// number, the way the shells report it.
#include "platform/spawn.h"

#include "platform/command_words.h"
#include "platform/format.h"
#include "platform/posix/console_events.h"
#include "platform/posix/message_source.h"
#include "platform/posix/pc_sleep.h"
#include "platform/text.h"
#include "sim/pc/machine_ini.h"
#include "sim/pc/posix/host_io.h"
#include "sim/pc/posix/path_map.h"
#include "sim/pc/sim_pc.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;
using host::UniqueFd;

constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorTooManyOpenFiles = 4;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorNotEnoughMemory = 8;
constexpr uint32_t kErrorSharingViolation = 32;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorBadExeFormat = 193;

constexpr std::string_view kExitFdVariable = "ZENTOR_SIM_EXIT_FD";
constexpr std::string_view kWindowVariable = "ZENTOR_SIM_WINDOW";
// The command line as it was given, which Windows hands to the program whole (the command
// interpreter reads its own rules into it); the words of argv are split from it.
constexpr std::string_view kCommandLineVariable = "ZENTOR_SIM_COMMAND_LINE";

// How long Terminate waits for the killed child, so that it can be reaped at once.
constexpr std::chrono::seconds kTerminateReapTime{1};
// The step of the waits that have no descriptor to sleep on.
constexpr std::chrono::milliseconds kPollStep{1};

// A PC-millisecond timeout as a real-time deadline; nothing for kInfinite.
std::optional<Clock::time_point> DeadlineAfter(uint32_t pcMs) {
    if (pcMs == kInfinite)
        return std::nullopt;
    double scale = sim::TimeScale();
    if (!(scale >= 1))
        scale = 1;
    const auto real = std::chrono::nanoseconds(static_cast<int64_t>(pcMs * 1e6 / scale));
    return Clock::now() + real;
}

// Time left until deadline (never negative), at most cap when one is given.
std::optional<std::chrono::nanoseconds> TimeLeft(const std::optional<Clock::time_point>& deadline,
                                                 std::optional<std::chrono::nanoseconds> cap) {
    std::optional<std::chrono::nanoseconds> left;
    if (deadline)
        left = std::max(std::chrono::nanoseconds(0), *deadline - Clock::now());
    if (cap && (!left || *cap < *left))
        left = cap;
    return left;
}

bool Expired(const std::optional<Clock::time_point>& deadline) {
    return deadline && Clock::now() >= *deadline;
}

// ppoll() with a duration; no duration waits without limit.
int PollFor(pollfd* fds, nfds_t count, const std::optional<std::chrono::nanoseconds>& duration) {
    timespec ts{};
    if (duration) {
        ts.tv_sec = static_cast<time_t>(duration->count() / 1000000000);
        ts.tv_nsec = static_cast<long>(duration->count() % 1000000000);
    }
    return ::ppoll(fds, count, duration ? &ts : nullptr, nullptr);
}

void SleepFor(std::chrono::nanoseconds duration) {
    timespec ts{static_cast<time_t>(duration.count() / 1000000000),
                static_cast<long>(duration.count() % 1000000000)};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    // The descriptor comes close-on-exec.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

bool HasFolder(const std::wstring& name) {
    return name.find_first_of(L"\\/:") != std::wstring::npos;
}

bool HasExtension(const std::wstring& name) {
    const size_t slash = name.find_last_of(L"\\/:");
    return name.find(L'.', slash == std::wstring::npos ? 0 : slash + 1) != std::wstring::npos;
}

bool IsRegularFile(const std::string& hostPath) {
    struct stat st {};
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string HostFolderOf(const std::string& hostPath) {
    const size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : hostPath.substr(0, slash);
}

std::wstring JoinWindows(const std::wstring& folder, const std::wstring& name) {
    if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        return folder + name;
    return folder + L"\\" + name;
}

bool IsBatchFile(const std::string& hostPath) {
    const size_t dot = hostPath.rfind('.');
    if (dot == std::string::npos || hostPath.find('/', dot) != std::string::npos)
        return false;
    const std::string extension = AsciiLower(std::string_view(hostPath).substr(dot));
    return extension == ".bat" || extension == ".cmd";
}

enum class Search { Process, Shell };

// The host file that the program word of a command line names, or nothing. Process creation looks
// in the program's own folder first; the shell's "open" begins with the current directory.
std::optional<std::string> FindProgram(std::wstring name, Search search = Search::Process) {
    if (!HasExtension(name))
        name += L".exe";

    std::vector<std::wstring> candidates;
    if (HasFolder(name)) {
        candidates.push_back(name);
    } else {
        char self[PATH_MAX];
        const ssize_t n =
            search == Search::Process ? ::readlink("/proc/self/exe", self, sizeof self - 1) : -1;
        if (n > 0) {
            const std::string programFolder = HostFolderOf(std::string(self, static_cast<size_t>(n)));
            candidates.push_back(JoinWindows(pathmap::ToWindowsPath(programFolder), name));
        }
        candidates.push_back(name); // relative: the current directory
        candidates.push_back(L"C:\\Windows\\System32\\" + name);
        candidates.push_back(L"C:\\Windows\\" + name);
        // The rest of the PC's own search path, where Windows keeps PowerShell.
        candidates.push_back(L"C:\\Windows\\System32\\Wbem\\" + name);
        candidates.push_back(L"C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\" + name);
    }
    for (const auto& candidate : candidates) {
        auto hostPath = pathmap::ToHostPath(candidate);
        if (hostPath && IsRegularFile(*hostPath))
            return hostPath;
    }
    return std::nullopt;
}

// The Windows error for a failed start of a program that was found.
uint32_t StartError(int err, const std::string& hostPath) {
    switch (err) {
    case EACCES:
    case EPERM:
        return kErrorAccessDenied;
    case ENOENT:
    case ENOTDIR:
        // The file is there but its loader or script interpreter is not.
        return IsRegularFile(hostPath) ? kErrorBadExeFormat : kErrorFileNotFound;
    case ENOMEM:
    case EAGAIN:
        return kErrorNotEnoughMemory;
    case EMFILE:
    case ENFILE:
        return kErrorTooManyOpenFiles;
    case ETXTBSY:
        return kErrorSharingViolation;
    case E2BIG:
        return kErrorInvalidParameter;
    default:
        return kErrorBadExeFormat;
    }
}

// A pipe whose ends lie above the standard descriptors, so that setting up the child's standard
// handles cannot overwrite them (this process may have been started with some of those closed).
bool OpenPipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    readEnd = UniqueFd(fds[0]);
    writeEnd = UniqueFd(fds[1]);
    for (UniqueFd* end : {&readEnd, &writeEnd}) {
        if (end->Get() <= STDERR_FILENO) {
            UniqueFd moved(::fcntl(end->Get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
            if (!moved.Valid())
                return false;
            *end = std::move(moved);
        }
    }
    return true;
}

// The full exit code that one of our programs wrote before it ended, if it did.
std::optional<uint32_t> ReadExitCode(int fd) {
    if (fd < 0)
        return std::nullopt;
    unsigned char bytes[4];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::read(fd, bytes + got, sizeof bytes - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // end, or a grandchild still holds the write end and nothing more comes
        got += static_cast<size_t>(n);
    }
    if (got != sizeof bytes)
        return std::nullopt;
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Children whose Process object went while they still ran: reaped later, so that they do not stay
// zombies for the rest of our life. The pidfd (when there is one) makes sure that it is this child
// that is reaped even if somebody else waited for it and its number was used again.
struct Abandoned {
    pid_t pid;
    int pidfd;
};

std::mutex& AbandonedLock() {
    static std::mutex lock;
    return lock;
}

std::vector<Abandoned>& AbandonedChildren() {
    static std::vector<Abandoned> children;
    return children;
}

// True when the child is gone (reaped now, or by somebody else).
bool ReapAbandoned(const Abandoned& child) {
    siginfo_t info{};
    int result;
    do {
        result = child.pidfd >= 0
                     ? ::waitid(P_PIDFD, static_cast<id_t>(child.pidfd), &info, WEXITED | WNOHANG)
                     : ::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result < 0)
        return true;
    return info.si_pid != 0;
}

void ReapAbandonedChildren() {
    std::lock_guard guard(AbandonedLock());
    auto& children = AbandonedChildren();
    std::erase_if(children, [](const Abandoned& child) {
        if (!ReapAbandoned(child))
            return false;
        if (child.pidfd >= 0)
            ::close(child.pidfd);
        return true;
    });
}

MessageSource*& CurrentMessageSource() {
    static MessageSource* source = nullptr;
    return source;
}

class SpawnActions {
  public:
    SpawnActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnActions() {
        if (ok_)
            ::posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    bool Ok() const { return ok_; }
    posix_spawn_file_actions_t* Get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

class SpawnAttributes {
  public:
    SpawnAttributes() { ok_ = ::posix_spawnattr_init(&attr_) == 0; }
    ~SpawnAttributes() {
        if (ok_)
            ::posix_spawnattr_destroy(&attr_);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    bool Ok() const { return ok_; }
    posix_spawnattr_t* Get() { return &attr_; }

  private:
    posix_spawnattr_t attr_{};
    bool ok_ = false;
};

} // namespace

// A child of ours: its process number, its pidfd (to wait on), the pipe that carries its full
// 32-bit exit code and, when captured, its output pipe.
struct Process::State {
    int pid = -1;
    int pidfd = -1;
    int exitFd = -1;
    int outputFd = -1;
    bool ended = false;
    bool terminated = false; // by Terminate, whose code exitCode holds until the end
    uint32_t exitCode = kStillActive;
};

// The parts of Process that only this file works on.
class ProcessAccess {
  public:
    static bool Start(const std::wstring& commandLine, Output output, bool hidden, Search search,
                      Process& process, uint32_t& error);
    // The state of a valid process; nothing for an empty object.
    static Process::State* Of(const Process& p) {
        return p.state_ && p.state_->pid > 0 ? p.state_.get() : nullptr;
    }
    // Takes the child's end if it has ended (without waiting); true once it has.
    static bool Reap(Process::State& p) {
        if (p.ended)
            return true;
        if (p.pid <= 0)
            return false;
        int status = 0;
        pid_t result;
        do {
            result = ::waitpid(p.pid, &status, WNOHANG);
        } while (result < 0 && errno == EINTR);
        if (result == 0)
            return false;
        p.ended = true;
        // A child that is not one of ours leaves the variable to its own children, and one of those
        // may write its code into the pipe; the child's own code ends in the byte that it exits with.
        const auto written = ReadExitCode(p.exitFd);
        if (result < 0) { // somebody else took the status
            if (written)
                p.exitCode = *written;
            else if (!p.terminated)
                p.exitCode = 1;
        } else if (WIFEXITED(status)) {
            const auto low = static_cast<uint32_t>(WEXITSTATUS(status));
            p.exitCode = written && (*written & 0xFF) == low ? *written : low;
        } else if (WIFSIGNALED(status) && !(p.terminated && WTERMSIG(status) == SIGKILL)) {
            p.exitCode = 128 + static_cast<uint32_t>(WTERMSIG(status));
        }
        // else: killed by Terminate, whose code exitCode_ already holds
        CloseFd(p.exitFd);
        return true;
    }

    // Waits in real time until the child has ended or the deadline has passed.
    static bool WaitUntil(Process::State& p, const std::optional<Clock::time_point>& deadline) {
        bool usePidFd = p.pidfd >= 0;
        for (;;) {
            if (Reap(p))
                return true;
            if (Expired(deadline))
                return false;
            if (usePidFd) {
                pollfd fd{p.pidfd, POLLIN, 0};
                if (PollFor(&fd, 1, TimeLeft(deadline, std::nullopt)) < 0 && errno != EINTR)
                    usePidFd = false;
            } else {
                SleepFor(*TimeLeft(deadline, kPollStep));
            }
        }
    }

    static void Release(Process::State& p) {
        CloseFd(p.outputFd);
        CloseFd(p.exitFd);
        if (p.pid > 0 && !Reap(p)) {
            std::lock_guard guard(AbandonedLock());
            AbandonedChildren().push_back({p.pid, p.pidfd});
            p.pidfd = -1; // now the list's
        }
        CloseFd(p.pidfd);
        p.pid = -1;
        p.ended = false;
        p.terminated = false;
        p.exitCode = kStillActive;
    }

    static void CloseFd(int& fd) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

Process::Process() = default;

Process::~Process() {
    if (state_)
        ProcessAccess::Release(*state_);
}

Process::Process(Process&& other) noexcept = default;

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        if (state_)
            ProcessAccess::Release(*state_);
        state_ = std::move(other.state_);
    }
    return *this;
}

bool Process::IsValid() const {
    return ProcessAccess::Of(*this) != nullptr;
}

uint32_t Process::Id() const {
    const State* p = ProcessAccess::Of(*this);
    return p ? static_cast<uint32_t>(p->pid) : static_cast<uint32_t>(-1);
}

bool Process::Wait(uint32_t timeoutMs) {
    State* p = ProcessAccess::Of(*this);
    if (!p)
        return false;
    return ProcessAccess::WaitUntil(*p, DeadlineAfter(timeoutMs));
}

uint32_t Process::ExitCode() {
    State* p = ProcessAccess::Of(*this);
    if (p)
        ProcessAccess::Reap(*p);
    return state_ && state_->ended ? state_->exitCode : kStillActive;
}

bool Process::Terminate(uint32_t code) {
    State* p = ProcessAccess::Of(*this);
    if (!p || ProcessAccess::Reap(*p))
        return false;
    // Not reaped yet, so the number still belongs to our child.
    if (::kill(p->pid, SIGKILL) != 0)
        return false;
    p->terminated = true;
    p->exitCode = code;
    ProcessAccess::WaitUntil(*p, Clock::now() + kTerminateReapTime);
    return true;
}

namespace {

long ReadOutputNow(int outputFd, char* buffer, size_t size) {
    ssize_t n;
    do {
        n = ::read(outputFd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

} // namespace

long Process::ReadOutputFor(char* buffer, size_t size, uint32_t timeoutMs) {
    const int outputFd = state_ ? state_->outputFd : -1;
    if (outputFd < 0 || size == 0)
        return 0;
    const auto deadline = DeadlineAfter(timeoutMs);
    for (;;) {
        int waitMs = -1;
        if (deadline) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            if (left <= 0)
                return kReadTimedOut;
            waitMs = static_cast<int>(left);
        }
        // A console event that comes meanwhile is handed to the program, and the read goes on.
        pollfd fds[2] = {{outputFd, POLLIN, 0}, {ConsoleEventFd(), POLLIN, 0}};
        const int ready = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, waitMs);
        if (ready < 0 && errno != EINTR)
            return -1;
        if (ready > 0 && fds[0].revents != 0)
            return ReadOutputNow(outputFd, buffer, size);
        RunPendingConsoleEvents();
    }
}

bool StartProcess(const std::wstring& commandLine, Output output, bool hidden, Process& process,
                  uint32_t& error) {
    return ProcessAccess::Start(commandLine, output, hidden, Search::Process, process, error);
}

// machine.ini [Faults] ShellOpenNoProcess=fail: the shell reports success but hands back no process,
// as Windows' does when it passed the start on to another process (nothing is started).
bool ShellOpen(const std::wstring& file, const std::wstring& parameters, bool hidden, Process& process,
               uint32_t& error) {
    if (sim::FaultRequested(sim::MachineText(), L"ShellOpenNoProcess")) {
        process = Process();
        error = 0;
        return true;
    }
    return ProcessAccess::Start(L"\"" + file + L"\" " + parameters, Output::Inherit, hidden, Search::Shell,
                                process, error);
}

bool ProcessAccess::Start(const std::wstring& commandLine, Output output, bool hidden, Search search,
                          Process& process, uint32_t& error) {
    process = Process();
    ReapAbandonedChildren();

    auto words = SplitCommandLine(commandLine);
    std::wstring wholeLine = commandLine;
    auto program = words.empty() || words[0].empty() ? std::nullopt : FindProgram(words[0], search);
    if (!program) {
        error = kErrorFileNotFound;
        return false;
    }
    // A batch file runs in the command interpreter, as CreateProcess does with one.
    if (IsBatchFile(*program)) {
        const auto interpreter = FindProgram(L"C:\\Windows\\System32\\cmd.exe");
        if (!interpreter) {
            error = kErrorFileNotFound;
            return false;
        }
        words[0] = pathmap::ToWindowsPath(*program);
        words.insert(words.begin(), {L"cmd.exe", L"/c"});
        program = interpreter;
        wholeLine = L"cmd.exe /c " + commandLine;
    }

    std::vector<std::string> args{*program};
    for (size_t i = 1; i < words.size(); ++i)
        args.push_back(Narrow(words[i]));
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    UniqueFd exitRead, exitWrite, outputRead, outputWrite;
    if (!OpenPipe(exitRead, exitWrite) || (output == Output::Capture && !OpenPipe(outputRead, outputWrite))) {
        error = StartError(errno, *program);
        return false;
    }
    // The code is read only after the child ended; a grandchild holding the write end must not block us.
    ::fcntl(exitRead.Get(), F_SETFL, O_NONBLOCK);

    // Our environment, with the exit-code descriptor for this child alone.
    std::string exitFdEntry = FmtA("%s=%d", kExitFdVariable, exitWrite.Get());
    std::vector<char*> envp;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const auto named = [&text](std::string_view variable) {
            return text.size() > variable.size() && text.starts_with(variable) &&
                   text[variable.size()] == '=';
        };
        if (!named(kExitFdVariable) && !named(kWindowVariable) && !named(kCommandLineVariable))
            envp.push_back(*entry);
    }
    envp.push_back(exitFdEntry.data());
    // There are no windows here; the request is handed on so that the simulator can show it.
    std::string windowEntry = FmtA("%s=%s", kWindowVariable, hidden ? "hidden" : "shown");
    envp.push_back(windowEntry.data());
    std::string lineEntry = FmtA("%s=%s", kCommandLineVariable, wholeLine);
    envp.push_back(lineEntry.data());
    envp.push_back(nullptr);

    SpawnActions actions;
    SpawnAttributes attributes;
    if (!actions.Ok() || !attributes.Ok()) {
        error = kErrorNotEnoughMemory;
        return false;
    }
    // Duplicating a descriptor onto itself clears close-on-exec in the child only.
    int rc = ::posix_spawn_file_actions_adddup2(actions.Get(), exitWrite.Get(), exitWrite.Get());
    if (rc == 0 && output == Output::Capture) {
        rc = ::posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (rc == 0)
            rc = ::posix_spawn_file_actions_adddup2(actions.Get(), outputWrite.Get(), STDOUT_FILENO);
        if (rc == 0)
            rc = ::posix_spawn_file_actions_adddup2(actions.Get(), outputWrite.Get(), STDERR_FILENO);
    }
    // A new program starts with no signal blocked or ignored, whatever this process does with them.
    sigset_t signals;
    sigemptyset(&signals);
    if (rc == 0)
        rc = ::posix_spawnattr_setsigmask(attributes.Get(), &signals);
    sigfillset(&signals);
    if (rc == 0)
        rc = ::posix_spawnattr_setsigdefault(attributes.Get(), &signals);
    if (rc == 0)
        rc = ::posix_spawnattr_setflags(attributes.Get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (rc != 0) {
        error = StartError(rc, *program);
        return false;
    }

    pid_t pid = -1;
    rc = ::posix_spawn(&pid, program->c_str(), actions.Get(), attributes.Get(), argv.data(), envp.data());
    if (rc != 0) {
        error = StartError(rc, *program);
        return false;
    }

    process.state_ = std::make_unique<Process::State>();
    process.state_->pid = pid;
    process.state_->pidfd = OpenPidFd(pid);
    process.state_->exitFd = exitRead.Release();
    process.state_->outputFd = outputRead.Release();
    error = 0;
    return true; // our copies of the write ends close here, so only the child holds them
}

WaitResult WaitForProcessOrMessage(Process* process, uint32_t timeoutMs) {
    CheckPcIdleSleep(); // the PC's idle time runs out while its programs wait
    const auto deadline = DeadlineAfter(timeoutMs);
    Process::State* state = process ? ProcessAccess::Of(*process) : nullptr;
    bool useMessages = true;
    for (;;) {
        if (state && ProcessAccess::Reap(*state))
            return WaitResult::ProcessEnded;

        RunPendingConsoleEvents();
        pollfd fds[3];
        nfds_t count = 0;
        const bool processFd = state && state->pidfd >= 0;
        if (processFd)
            fds[count++] = {state->pidfd, POLLIN, 0};
        const MessageSource* source = CurrentMessageSource();
        const int messageFd = useMessages && source ? source->fd : -1;
        pollfd* message = nullptr;
        if (messageFd >= 0) {
            message = &fds[count];
            fds[count++] = {messageFd, POLLIN, 0};
        }
        // A console event wakes the wait; it is handed to the program at the top of the loop.
        if (const int consoleFd = ConsoleEventFd(); consoleFd >= 0)
            fds[count++] = {consoleFd, POLLIN, 0};
        // Without a pidfd the end of the process shows only when looked for, so look in short steps.
        const auto cap =
            state && !processFd ? std::optional<std::chrono::nanoseconds>(kPollStep) : std::nullopt;
        const int ready = PollFor(fds, count, TimeLeft(deadline, cap));
        if (ready < 0 && errno != EINTR)
            SleepFor(*TimeLeft(deadline, kPollStep)); // never spin on a failing poll

        // An ended process comes before a message, as with the platform's own wait.
        if (state && ProcessAccess::Reap(*state))
            return WaitResult::ProcessEnded;
        if (ready > 0 && message && message->revents != 0) {
            if (message->revents & POLLNVAL)
                useMessages = false; // a closed descriptor: no message will come from it
            else
                return WaitResult::Message;
        }
        if (Expired(deadline))
            return WaitResult::Timeout;
    }
}

void SetMessageSource(MessageSource* source) {
    CurrentMessageSource() = source;
}

void DispatchPendingMessages() {
    const MessageSource* source = CurrentMessageSource();
    if (source && source->dispatchPending)
        source->dispatchPending();
}

} // namespace plat
