#pragma once
// The programs a trial starts: the updater and zentor-sim, each in a process group of its own so
// that whatever it leaves running (a tool past its time limit) can be stopped with it.
#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zcamp {

struct Launch {
    std::string program; // host path
    std::vector<std::string> args;
    std::string cwd;
    std::vector<std::string> env; // "KEY=VALUE", the whole environment of the child
    std::string outputFile;       // standard output and error go here (appended)
};

// The environment of this process without the simulator's variables, plus the PC and its clock.
std::vector<std::string> SimEnvironment(const std::string& pcRoot, double timeScale);

class ChildProcess {
  public:
    explicit ChildProcess(const Launch& launch);
    // A child still running (or its group) is killed and reaped, so nothing outlives its trial.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    // Waits for the end, calling tick about every half millisecond meanwhile; false when the
    // limit passed first (the child is then still running).
    bool Wait(std::chrono::milliseconds limit, const std::function<void()>& tick = {});
    // SIGKILL to the child alone: the tools it started go on, as they do on Windows.
    void KillAlone();
    // SIGKILL to the whole group, and the child reaped.
    void KillGroup();
    // Waits until no process of the group is left (limit), then kills what remains.
    void DrainGroup(std::chrono::milliseconds limit);

    bool Exited() const { return exited_; }
    int Status() const { return status_; } // the 8-bit status, or 128 + signal

  private:
    void Reap(bool block);

    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = -1;
};

// Runs a program to its end (limit 60 s); returns its status, -1 when it could not run.
int RunToEnd(const Launch& launch);

} // namespace zcamp
