// The window model: the window and its controls as data, the thread's message queue and timers,
// and the descriptor the waits block on. What a person sees and does comes from the view.
#include "platform/window.h"

#include "platform/posix/console_events.h"
#include "platform/posix/message_source.h"
#include "platform/posix/pc_time.h"
#include "platform/posix/window_view.h"
#include "sim/pc/posix/host_io.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <deque>
#include <optional>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <vector>

namespace plat::win {
namespace {

// The shortest period a timer of the platform gets; a shorter request is raised to it.
constexpr uint32_t kMinimumTimerMs = 10;

struct Timer {
    int id = 0;
    uint32_t periodMs = 0;
    double dueMs = 0; // PC time
};

struct Model {
    bool started = false;
    WindowState window;
    std::unique_ptr<View> view;
    std::deque<InputMessage> queue;
    std::vector<Timer> timers;
    // The waits' descriptor: readable while the queue holds a message or something is due (wake),
    // when the next timer or scripted step comes (alarm), or when the view has input.
    host::UniqueFd poller;
    host::UniqueFd wake;
    host::UniqueFd alarm;
    bool wakeSet = false;
    MessageSource source;
};

Model& M() {
    static Model model;
    return model;
}

ControlState* FindControl(int id) {
    for (auto& control : M().window.controls)
        if (control.id == id)
            return &control;
    return nullptr;
}

bool TimerMessageQueued(int id) {
    const auto& queue = M().queue;
    return std::any_of(queue.begin(), queue.end(), [id](const InputMessage& m) {
        return m.kind == InputMessage::Kind::Timer && m.id == id;
    });
}

// PC milliseconds until the next timer or step is due (0 or less: due now), if anything is.
std::optional<double> NextDue() {
    Model& m = M();
    std::optional<double> next;
    const double now = PcNowMs();
    for (const auto& timer : m.timers) {
        if (TimerMessageQueued(timer.id))
            continue;
        const double left = timer.dueMs - now;
        if (!next || left < *next)
            next = left;
    }
    if (m.view) {
        if (const auto due = m.view->NextDueMs()) {
            const double left = static_cast<double>(*due);
            if (!next || left < *next)
                next = left;
        }
    }
    return next;
}

// Brings the waits' descriptor in line with the queue, the timers and the view's script.
void Refresh() {
    Model& m = M();
    if (!m.poller.Valid())
        return;
    const auto next = NextDue();
    const bool ready = !m.queue.empty() || (next && *next <= 0);
    if (ready && !m.wakeSet) {
        const uint64_t one = 1;
        m.wakeSet = ::write(m.wake.Get(), &one, sizeof one) == sizeof one;
    } else if (!ready && m.wakeSet) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(m.wake.Get(), &count, sizeof count);
        m.wakeSet = false;
    }
    // Setting the alarm also clears an expiry that was not read.
    itimerspec alarm{};
    if (next && *next > 0) {
        const long long ns = std::max(1LL, PcMsToHostNs(*next) + 1);
        alarm.it_value.tv_sec = static_cast<time_t>(ns / 1000000000LL);
        alarm.it_value.tv_nsec = static_cast<long>(ns % 1000000000LL);
    }
    ::timerfd_settime(m.alarm.Get(), 0, &alarm, nullptr);
}

// Lets the view hand over its input and queues the timers that are due.
void Collect() {
    Model& m = M();
    if (m.view)
        m.view->Poll();
    const double now = PcNowMs();
    for (auto& timer : m.timers) {
        if (timer.dueMs <= now && !TimerMessageQueued(timer.id)) {
            m.queue.push_back({InputMessage::Kind::Timer, timer.id, 0});
            timer.dueMs = now + timer.periodMs;
        }
    }
    Refresh();
}

void ControlChanged(ControlState& control) {
    Model& m = M();
    if (m.view)
        m.view->ControlChanged(m.window, control);
    Refresh();
}

void WindowChanged() {
    Model& m = M();
    if (m.view)
        m.view->WindowChanged(m.window);
    Refresh();
}

// The waits dispatch what is waiting now; what handlers post meanwhile waits for the next round.
void DispatchPending() {
    Collect();
    for (size_t n = M().queue.size(); n > 0; --n)
        if (!PumpWindowMessage())
            break;
}

bool MakePoller() {
    Model& m = M();
    m.poller = host::UniqueFd(::epoll_create1(EPOLL_CLOEXEC));
    m.wake = host::UniqueFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    m.alarm = host::UniqueFd(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    if (!m.poller.Valid() || !m.wake.Valid() || !m.alarm.Valid())
        return false;
    const auto add = [&](int fd) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        return ::epoll_ctl(m.poller.Get(), EPOLL_CTL_ADD, fd, &event) == 0;
    };
    if (!add(m.wake.Get()) || !add(m.alarm.Get()))
        return false;
    const int input = m.view->InputFd();
    if (input >= 0 && !add(input))
        return false;
    m.source.fd = m.poller.Get();
    m.source.dispatchPending = DispatchPending;
    return true;
}

} // namespace

void Post(const InputMessage& message) {
    M().queue.push_back(message);
    Refresh();
}

const WindowState& Window() {
    return M().window;
}

} // namespace plat::win

namespace plat {

using win::M;

bool StartWindowFramework() {
    auto& m = M();
    if (m.started)
        return true;
    // The simulated PC declares its own screen; without one, a real display if one can be opened.
    m.view = win::MakeSimulatedScreen();
    if (!m.view)
        m.view = win::MakeDesktopView();
    if (!m.view)
        return false;
    if (!win::MakePoller()) {
        m.view.reset();
        return false;
    }
    m.started = true;
    return true;
}

int ScreenDpi() {
    auto& m = M();
    return m.view ? m.view->Dpi() : 96;
}

bool CreateMainWindow(const std::wstring& title, int width, int height, WindowHandler& handler) {
    auto& m = M();
    if (!m.view || m.window.exists)
        return false;
    win::WindowState window;
    window.exists = true;
    window.title = title;
    window.rect = Rect{0, 0, width, height};
    window.visible = false;
    window.handler = &handler;
    m.window = window;
    if (!m.view->CreateMainWindow(m.window)) {
        m.window = win::WindowState{};
        return false;
    }
    SetMessageSource(&m.source);
    win::Refresh();
    return true;
}

bool MainWindowExists() {
    return M().window.exists;
}

bool CreateControl(int id, ControlKind kind, bool smooth) {
    auto& m = M();
    if (!m.window.exists || win::FindControl(id))
        return false;
    win::ControlState control;
    control.id = id;
    control.kind = kind;
    control.smooth = smooth;
    m.window.controls.push_back(control);
    if (!m.view->CreateControl(m.window, m.window.controls.back())) {
        m.window.controls.pop_back();
        return false;
    }
    return true;
}

void SetControlFont(int id, const FontRequest& font) {
    if (auto* control = win::FindControl(id)) {
        control->font = font;
        win::ControlChanged(*control);
    }
}

void SetControlText(int id, const std::wstring& text) {
    if (auto* control = win::FindControl(id)) {
        control->text = text;
        win::ControlChanged(*control);
    }
}

void EnableControl(int id, bool enabled) {
    if (auto* control = win::FindControl(id)) {
        control->enabled = enabled;
        win::ControlChanged(*control);
    }
}

void MoveControl(int id, const Rect& rect) {
    if (auto* control = win::FindControl(id)) {
        control->rect = rect;
        win::ControlChanged(*control);
    }
}

void ScrollToBottom(int id) {
    auto& m = M();
    if (auto* control = win::FindControl(id); control && m.view)
        m.view->ScrollToBottom(m.window, *control);
}

Rect MainWindowRect() {
    return M().window.rect;
}

void MoveMainWindow(const Rect& rect) {
    auto& m = M();
    if (!m.window.exists)
        return;
    m.window.rect = rect;
    win::WindowChanged();
}

void CenterMainWindow() {
    auto& m = M();
    if (!m.window.exists || !m.view)
        return;
    const Rect area = m.view->WorkArea();
    const Rect old = m.window.rect;
    const int left = area.left + (area.Width() - old.Width()) / 2;
    const int top = area.top + (area.Height() - old.Height()) / 2;
    m.window.rect = Rect{left, top, left + old.Width(), top + old.Height()};
    win::WindowChanged();
}

bool MainWindowVisible() {
    return M().window.exists && M().window.visible;
}

void ShowMainWindow() {
    auto& m = M();
    if (!m.window.exists)
        return;
    m.window.visible = true;
    win::WindowChanged();
}

void HideMainWindow() {
    auto& m = M();
    if (!m.window.exists)
        return;
    m.window.visible = false;
    win::WindowChanged();
}

namespace {

win::ControlState* ProgressBar() {
    for (auto& control : M().window.controls)
        if (control.kind == ControlKind::Progress)
            return &control;
    return nullptr;
}

} // namespace

void SetProgressRange(int lower, int upper) {
    if (auto* bar = ProgressBar()) {
        bar->lower = lower;
        bar->upper = upper;
        // The bar keeps its position inside its range.
        bar->position = std::clamp(bar->position, std::min(lower, upper), std::max(lower, upper));
        win::ControlChanged(*bar);
    }
}

void SetProgressStep(int step) {
    if (auto* bar = ProgressBar()) {
        bar->step = step;
        win::ControlChanged(*bar);
    }
}

int SetProgressPosition(int position) {
    auto* bar = ProgressBar();
    if (!bar)
        return 0;
    const int previous = bar->position;
    bar->position = std::clamp(position, std::min(bar->lower, bar->upper), std::max(bar->lower, bar->upper));
    win::ControlChanged(*bar);
    return previous;
}

void SetWindowTimer(int timerId, uint32_t milliseconds) {
    auto& m = M();
    if (!m.window.exists)
        return;
    const uint32_t period = std::max(milliseconds, win::kMinimumTimerMs);
    const double due = win::PcNowMs() + period;
    // Setting a timer again starts its period afresh.
    for (auto& timer : m.timers) {
        if (timer.id == timerId) {
            timer.periodMs = period;
            timer.dueMs = due;
            win::Refresh();
            return;
        }
    }
    m.timers.push_back({timerId, period, due});
    win::Refresh();
}

void KillWindowTimer(int timerId) {
    auto& m = M();
    std::erase_if(m.timers, [timerId](const win::Timer& t) { return t.id == timerId; });
    // A timer message already waiting goes with its timer.
    std::erase_if(m.queue, [timerId](const win::InputMessage& message) {
        return message.kind == win::InputMessage::Kind::Timer && message.id == timerId;
    });
    win::Refresh();
}

bool PeekWindowMessage(WindowMessage& message) {
    auto& m = M();
    win::Collect();
    if (m.queue.empty())
        return false;
    const win::InputMessage& next = m.queue.front();
    switch (next.kind) {
    case win::InputMessage::Kind::Char:
        message = WindowMessage{WindowMessage::Kind::Char, next.code};
        break;
    case win::InputMessage::Kind::Quit:
        message = WindowMessage{WindowMessage::Kind::Quit, next.code};
        break;
    default:
        message = WindowMessage{WindowMessage::Kind::Other, 0};
    }
    return true;
}

bool PumpWindowMessage() {
    auto& m = M();
    win::Collect();
    if (m.queue.empty())
        return false;
    const win::InputMessage message = m.queue.front();
    m.queue.pop_front();
    win::Refresh();
    WindowHandler* handler = m.window.exists ? m.window.handler : nullptr;
    switch (message.kind) {
    case win::InputMessage::Kind::Quit:
        return false;
    case win::InputMessage::Kind::Command:
        // A button that was disabled in the meantime no longer takes the click.
        if (const auto* control = win::FindControl(message.id);
            handler && control && control->kind == ControlKind::Button && control->enabled)
            handler->OnCommand(message.id);
        break;
    case win::InputMessage::Kind::Close:
        if (handler)
            handler->OnClose();
        break;
    case win::InputMessage::Kind::Timer:
        if (handler && std::any_of(m.timers.begin(), m.timers.end(),
                                   [&](const win::Timer& t) { return t.id == message.id; }))
            handler->OnTimer(message.id);
        break;
    case win::InputMessage::Kind::Char:
        // Characters go to no control of ours; the program sees them while it peeks.
        break;
    }
    return true;
}

void PostQuitMessage(uint32_t exitCode) {
    win::Post({win::InputMessage::Kind::Quit, 0, exitCode});
}

void WaitWindowMessage() {
    auto& m = M();
    if (!m.view)
        return;
    for (;;) {
        win::Collect();
        if (!m.queue.empty())
            return;
        if (m.timers.empty() && !m.view->NextDueMs()) {
            // Nothing can come but the user's own input.
            m.view->Idle();
            win::Collect();
            if (!m.queue.empty())
                return;
            // A view without input of its own (the simulated screen) took a step of its script
            // that posted nothing: look again rather than block on input that cannot come.
            if (m.view->InputFd() < 0)
                continue;
        }
        // A console event that comes meanwhile is handed to the program, and the wait goes on.
        pollfd fds[2] = {{m.poller.Get(), POLLIN, 0}, {ConsoleEventFd(), POLLIN, 0}};
        while (::poll(fds, fds[1].fd >= 0 ? 2 : 1, -1) < 0 && errno == EINTR) {
        }
        RunPendingConsoleEvents();
    }
}

MessageBoxAnswer ShowMessageBox(const std::wstring& text, const std::wstring& caption, MessageBoxIcon icon,
                                MessageBoxButtons buttons, bool owned) {
    auto& m = M();
    if (!m.view)
        return MessageBoxAnswer::None;
    return m.view->MessageBox(m.window, text, caption, icon, buttons, owned && m.window.exists);
}

} // namespace plat
