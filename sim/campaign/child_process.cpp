/*
 * Starts a program as a child in a process group of its own, with standard input from /dev/null
 * and standard output and error appended to a file, then waits for it, kills it or its whole
 * group, and collects its status. The constructor does the fork and exec. Wait polls Reap without
 * blocking, and each kill method sends SIGKILL and then calls Reap with blocking. Reap is the only
 * place that sets exited_ and status_, and once exited_ is set it does nothing more. The
 * destructor kills the group of any child that was started.
 */
#include "sim/campaign/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zcamp {

// Copies every inherited variable except those whose first 11 characters are the simulator's
// prefix, so that a value left in the campaign's own environment cannot stand beside the two set
// below.
std::vector<std::string> SimEnvironment(const std::string& pcRoot, double timeScale) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "ZENTOR_SIM_", 11) != 0)
            env.emplace_back(*e);
    env.push_back("ZENTOR_SIM_ROOT=" + pcRoot);
    char scale[32];
    // %g keeps the text short: 1000 prints as "1000" and 0.5 as "0.5".
    std::snprintf(scale, sizeof scale, "%g", timeScale);
    env.push_back(std::string("ZENTOR_SIM_TIME_SCALE=") + scale);
    return env;
}

ChildProcess::ChildProcess(const Launch& launch) {
    // Everything the child needs is built before the fork: the campaign runs trials on threads,
    // and after a fork only async-signal-safe calls are allowed.
    std::vector<std::string> words = {launch.program};
    words.insert(words.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> argv, envp;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    // A local copy is needed because launch is const, and execve wants char* pointers into strings
    // that must stay alive until the fork.
    std::vector<std::string> env = launch.env;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // Both descriptors carry O_CLOEXEC, and dup2 clears that flag on its copies, so only standard
    // input, output and error reach the new program while these originals close at execve.
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = ::open(launch.outputFile.empty() ? "/dev/null" : launch.outputFile.c_str(),
                           O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // If either open failed there is no fork and pid_ stays -1, so Started() reports false.
    if (in >= 0 && out >= 0) {
        pid_ = ::fork();
        // In the child: its own group (group id = its pid), then the three standard streams; the
        // status is 127 when chdir or execve fails.
        if (pid_ == 0) {
            ::setpgid(0, 0);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(out, 2);
            if (::chdir(launch.cwd.c_str()) == 0)
                ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        if (pid_ > 0)
            ::setpgid(pid_, pid_); // also here, so that the group exists before anyone signals it
    }
    // The parent closes its copies whether or not the fork happened; the child already holds its
    // own.
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ::close(out);
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0)
        KillGroup();
}

void ChildProcess::Reap(bool block) {
    // Once the child has been reaped its pid must not be waited for again, so later calls return
    // at once.
    if (exited_ || pid_ <= 0)
        return;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == pid_) {
        exited_ = true;
        // A normal exit keeps its 8-bit code; a death by signal gives 128 + signal number, so
        // SIGKILL (9) gives 137.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else if (r < 0) {
        exited_ = true;
    }
}

bool ChildProcess::Wait(std::chrono::milliseconds limit, const std::function<void()>& tick) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
        // The exit is checked before the deadline, so a child that ended just as the limit passed
        // still returns true.
        Reap(false);
        if (exited_)
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        if (tick)
            tick();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

void ChildProcess::KillAlone() {
    if (pid_ > 0 && !exited_)
        ::kill(pid_, SIGKILL);
    Reap(true);
}

void ChildProcess::KillGroup() {
    if (pid_ <= 0)
        return;
    ::kill(-pid_, SIGKILL);
    Reap(true);
}

void ChildProcess::DrainGroup(std::chrono::milliseconds limit) {
    if (pid_ <= 0)
        return;
    Reap(false);
    const auto end = std::chrono::steady_clock::now() + limit;
    // kill with signal 0 only asks whether any process of the group is left; reaping in the loop
    // matters because an unreaped leader still counts as present.
    while (::kill(-pid_, 0) == 0 && std::chrono::steady_clock::now() < end) {
        Reap(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    KillGroup();
}

int RunToEnd(const Launch& launch) {
    ChildProcess child(launch);
    if (!child.Started())
        return -1;
    // On a timeout the child's destructor kills the whole group before -1 is returned.
    if (!child.Wait(std::chrono::seconds(60)))
        return -1;
    return child.Status();
}

} // namespace zcamp
