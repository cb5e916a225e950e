#include "platform/spawn.h"

#include "platform/win32/console_events.h"
#include "platform/win32/message_source.h"
#include "platform/win32/pc_time.h"
#include "platform/win32/unique_handle.h"

#include <objbase.h>
#include <shellapi.h>
#include <vector>
#include <windows.h>

namespace plat {

using win::UniqueHandle;

struct Process::State {
    UniqueHandle process;
    DWORD id = 0;
    UniqueHandle output; // the read end of the pipe, with Output::Capture
};

class ProcessAccess {
  public:
    static std::unique_ptr<Process::State>& Of(Process& process) { return process.state_; }
};

Process::Process() = default;
Process::~Process() = default;
Process::Process(Process&& other) noexcept = default;
Process& Process::operator=(Process&& other) noexcept = default;

bool Process::IsValid() const {
    return state_ && state_->process.Valid();
}

uint32_t Process::Id() const {
    return state_ ? state_->id : 0;
}

// A wait that fails (WAIT_FAILED) is no time-out: it returns at once, and a caller that waits in a
// loop would spin. It takes the time it was given instead (a second at most when unlimited).
// A console event that comes meanwhile is handed to the program, and the wait goes on.
bool Process::Wait(uint32_t timeoutMs) {
    if (!IsValid())
        return false;
    // Counted on the program's clock, which a test build runs scaled.
    const uint32_t started = win::ProgramTickCount();
    for (;;) {
        uint32_t left = timeoutMs;
        if (timeoutMs != kInfinite) {
            const uint32_t elapsed = win::ProgramTickCount() - started;
            left = elapsed >= timeoutMs ? 0 : timeoutMs - elapsed;
        }
        const DWORD hostLeft = win::HostMilliseconds(left);
        HANDLE handles[2] = {state_->process.Get(), win::ConsoleEventSignal()};
        const DWORD result = ::WaitForMultipleObjects(handles[1] ? 2 : 1, handles, FALSE, hostLeft);
        if (result == WAIT_OBJECT_0 + 1) {
            win::RunPendingConsoleEvents();
            continue;
        }
        if (result == WAIT_FAILED)
            ::Sleep(hostLeft == INFINITE ? 1000 : hostLeft);
        return result == WAIT_OBJECT_0;
    }
}

uint32_t Process::ExitCode() {
    DWORD code = kStillActive;
    if (!IsValid() || !::GetExitCodeProcess(state_->process.Get(), &code))
        return kStillActive;
    return code;
}

bool Process::Terminate(uint32_t code) {
    return IsValid() && ::TerminateProcess(state_->process.Get(), code);
}

// An anonymous pipe has no timed read: what waits in it is looked at with PeekNamedPipe, in short
// steps until the time is up, so that a read never blocks past its limit.
long Process::ReadOutputFor(char* buffer, size_t size, uint32_t programMs) {
    if (!state_ || !state_->output.Valid() || size == 0)
        return 0;
    const uint32_t timeoutMs = win::HostMilliseconds(programMs);
    const HANDLE pipe = state_->output.Get();
    const DWORD started = ::GetTickCount();
    for (;;) {
        DWORD available = 0;
        if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr))
            return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1; // every writer closed
        if (available > 0) {
            const DWORD chunk = available < size ? available : static_cast<DWORD>(size);
            DWORD read = 0;
            if (!::ReadFile(pipe, buffer, chunk, &read, nullptr))
                return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
            return static_cast<long>(read);
        }
        win::RunPendingConsoleEvents();
        const DWORD elapsed = ::GetTickCount() - started;
        if (timeoutMs != kInfinite && elapsed >= timeoutMs)
            return kReadTimedOut;
        ::Sleep(timeoutMs == kInfinite || timeoutMs - elapsed > 10 ? 10 : timeoutMs - elapsed);
    }
}

bool StartProcess(const std::wstring& commandLine, Output output, bool hidden, Process& process,
                  uint32_t& error) {
    process = Process();
    // CreateProcessW may write into the command line, so it gets a copy of its own.
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    UniqueHandle readEnd, writeEnd;
    BOOL inherit = FALSE;
    if (output == Output::Capture) {
        SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
        if (!::CreatePipe(readEnd.Receive(), writeEnd.Receive(), &attributes, 0)) {
            error = ::GetLastError();
            return false;
        }
        // Only the child gets the write end; our read end must not reach it, or the pipe would
        // never report its end.
        ::SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nullptr;
        startup.hStdOutput = writeEnd.Get();
        startup.hStdError = writeEnd.Get();
        inherit = TRUE;
    }
    PROCESS_INFORMATION info{};
    const DWORD flags = hidden ? CREATE_NO_WINDOW : 0;
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, inherit, flags, nullptr, nullptr, &startup,
                          &info)) {
        error = ::GetLastError();
        return false;
    }
    UniqueHandle thread(info.hThread);
    auto& state = ProcessAccess::Of(process);
    state = std::make_unique<Process::State>();
    state->process.Reset(info.hProcess);
    state->id = info.dwProcessId;
    state->output = std::move(readEnd);
    error = 0;
    return true; // our copy of the write end closes here, so only the child holds it
}

bool ShellOpen(const std::wstring& file, const std::wstring& parameters, bool hidden, Process& process,
               uint32_t& error) {
    process = Process();
    // The shell's execute may hand the start to COM components: the thread is made an apartment
    // first, once, with the old DDE of OLE 1 off, as the call's documentation asks.
    static const HRESULT apartment =
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    (void)apartment;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // A hidden start is an unattended one: the shell must not answer a missing program with an
    // error box that nobody sees and that would hold the caller until someone closes it.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | (hidden ? SEE_MASK_FLAG_NO_UI : 0);
    info.hwnd = nullptr;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = nullptr;
    info.nShow = hidden ? SW_HIDE : SW_SHOW;
    if (!::ShellExecuteExW(&info)) {
        error = ::GetLastError();
        return false;
    }
    auto& state = ProcessAccess::Of(process);
    state = std::make_unique<Process::State>();
    // Without a process handle (the shell handed the start on) the process stays invalid.
    if (info.hProcess) {
        state->process.Reset(info.hProcess);
        state->id = ::GetProcessId(info.hProcess);
    }
    error = 0;
    return true;
}

namespace {

MessageSource* currentSource = nullptr;

} // namespace

void SetMessageSource(MessageSource* source) {
    currentSource = source;
}

// One primitive for both: the process handle (when there is one) and, while a window exists, the
// thread's message queue (QS_ALLINPUT). MWMO_INPUTAVAILABLE also wakes for messages that are already
// waiting but were looked at without being removed (the window's Escape check peeks). An ended
// process comes before a message: the system reports the lowest index that is ready.
// A console event wakes it too: it is handed to the program, and the wait reports a time-out (the
// callers measure their own time).
WaitResult WaitForProcessOrMessage(Process* process, uint32_t programMs) {
    const uint32_t timeoutMs = win::HostMilliseconds(programMs);
    HANDLE handles[2] = {nullptr, nullptr};
    DWORD count = 0;
    if (process && process->IsValid())
        handles[count++] = ProcessAccess::Of(*process)->process.Get();
    const DWORD processes = count;
    if (const HANDLE console = win::ConsoleEventSignal())
        handles[count++] = console;
    DWORD result;
    if (currentSource)
        result = ::MsgWaitForMultipleObjectsEx(count, handles, timeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    else if (count > 0)
        result = ::WaitForMultipleObjects(count, handles, FALSE, timeoutMs);
    else {
        ::Sleep(timeoutMs);
        return WaitResult::Timeout;
    }
    // A failed wait returns at once; taken for a time-out it would make the one-second loops spin.
    // The time is spent waiting for the window's messages alone, or asleep.
    if (result == WAIT_FAILED) {
        if (currentSource && count > 0) {
            const DWORD messages =
                ::MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            if (messages == WAIT_OBJECT_0)
                return WaitResult::Message;
            if (messages != WAIT_FAILED)
                return WaitResult::Timeout;
        }
        ::Sleep(timeoutMs);
        return WaitResult::Timeout;
    }
    if (processes > 0 && result == WAIT_OBJECT_0)
        return WaitResult::ProcessEnded;
    if (count > processes && result == WAIT_OBJECT_0 + processes) {
        win::RunPendingConsoleEvents();
        return WaitResult::Timeout;
    }
    if (currentSource && result == WAIT_OBJECT_0 + count)
        return WaitResult::Message;
    return WaitResult::Timeout;
}

void DispatchPendingMessages() {
    if (currentSource && currentSource->dispatchPending)
        currentSource->dispatchPending();
}

} // namespace plat
