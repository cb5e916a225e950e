#pragma once
// Starting other programs by command line, the way the Windows platform does, and waiting for them.
#include <cstdint>
#include <memory>
#include <string>

namespace plat {

constexpr uint32_t kStillActive = 259;
constexpr long kReadTimedOut = -2;
// A timeout that never runs out.
constexpr uint32_t kInfinite = 0xFFFFFFFF;

enum class Output { Inherit, Capture };

// A started process. Releasing the object releases the handle; the process itself runs on.
class Process {
  public:
    Process();
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool IsValid() const;
    // The system's number for the process, as the log shows it.
    uint32_t Id() const;
    // Waits up to timeoutMs for the end; true when the process has ended.
    bool Wait(uint32_t timeoutMs);
    // The exit code, or kStillActive while the process runs.
    uint32_t ExitCode();
    // Ends the process with the given code.
    bool Terminate(uint32_t code);
    // With Output::Capture: reads what the process wrote to standard output and standard error
    // (one pipe, in the order written), giving up after timeoutMs with kReadTimedOut. Returns the
    // number of bytes, 0 once every writer closed.
    long ReadOutputFor(char* buffer, size_t size, uint32_t timeoutMs);

    // What the backend keeps of a started process.
    struct State;

  private:
    friend class ProcessAccess;
    std::unique_ptr<State> state_;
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

// The window's messages, as the waits see them. What the source is belongs to the backend that
// runs the window, which makes it beside its window and hands it over here; the core passes it on.
struct MessageSource;
// nullptr: no window, so no wait returns for a message.
void SetMessageSource(MessageSource* source);

// The waiting primitive of every wait loop: returns when the process ends (if one is given), when
// a message of the window's is pending, or when timeoutMs have passed, whichever comes first.
enum class WaitResult { ProcessEnded, Message, Timeout };
WaitResult WaitForProcessOrMessage(Process* process, uint32_t timeoutMs);

// Dispatches pending window messages, one at a time, without blocking (nothing when no window).
void DispatchPendingMessages();

} // namespace plat
