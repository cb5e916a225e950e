#pragma once
// Starting other programs by command line, the way the Windows platform does, and waiting for them.
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

constexpr uint32_t kStillActive = 259;
constexpr long kReadTimedOut = -2;
// A timeout that never runs out.
constexpr uint32_t kInfinite = 0xFFFFFFFF;

// Splits a command line by the C runtime's rules (quotes and backslashes). The first word (the
// program) follows the platform's rule: it ends at the first blank unless quoted, and backslashes
// in it are kept as they are.
std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine);

enum class Output { Inherit, Capture };

// A started process. Releasing the object releases the handle; the process itself runs on.
class Process {
  public:
    Process() = default;
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool IsValid() const { return pid_ > 0; }
    uint32_t Id() const { return static_cast<uint32_t>(pid_); }
    // Waits up to timeoutMs for the end; true when the process has ended.
    bool Wait(uint32_t timeoutMs);
    // The exit code, or kStillActive while the process runs.
    uint32_t ExitCode();
    // Ends the process with the given code.
    bool Terminate(uint32_t code);
    // With Output::Capture: reads what the process wrote to standard output and standard error
    // (one pipe, in the order written). Returns the number of bytes, 0 once every writer closed.
    long ReadOutput(char* buffer, size_t size);
    // The same, giving up after timeoutMs (PC milliseconds) with kReadTimedOut.
    long ReadOutputFor(char* buffer, size_t size, uint32_t timeoutMs);
    void CloseOutput();

    // For the event wait below.
    int WaitFd() const { return pidfd_; }

  private:
    friend bool StartProcess(const std::wstring&, Output, bool, Process&, uint32_t&);
    friend class ProcessAccess;
    int pid_ = -1;
    int pidfd_ = -1;
    int exitFd_ = -1; // carries the child's full 32-bit exit code
    int outputFd_ = -1;
    bool ended_ = false;
    bool terminated_ = false; // by Terminate, whose code exitCode_ holds until the end
    uint32_t exitCode_ = kStillActive;
};

// Starts the command line with the caller's environment and current directory. The program is
// the first word; ".exe" is added when it has no extension; it is searched in the program's own
// folder, the current directory, then the system folder and the Windows folder of the PC.
// hidden asks for no window. On failure returns false with the platform error code (2: file not found).
bool StartProcess(const std::wstring& commandLine, Output output, bool hidden, Process& process,
                  uint32_t& error);

// Opens a program file the way the shell's "open" verb does: a bare name is looked for in the
// current directory first, never in the running program's own folder; parameters are passed on.
bool ShellOpen(const std::wstring& file, const std::wstring& parameters, bool hidden, Process& process,
               uint32_t& error);

// The waiting primitive of every wait loop: returns when the process ends (if one is given), when
// a window message is pending, or when timeoutMs have passed, whichever comes first.
enum class WaitResult { ProcessEnded, Message, Timeout };
WaitResult WaitForProcessOrMessage(Process* process, uint32_t timeoutMs);

// A window backend plugs its events into the waits: a descriptor that becomes readable when a
// message is pending, and the routine that dispatches pending messages without blocking.
struct MessageSource {
    int fd = -1;
    void (*dispatchPending)() = nullptr;
};
void SetMessageSource(const MessageSource& source);
// Dispatches pending window messages, one at a time, without blocking (nothing when no window).
void DispatchPendingMessages();

} // namespace plat
