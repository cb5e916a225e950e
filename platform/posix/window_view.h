#pragma once
// The Linux window service is one model (platform/posix/window.cpp: the window and its controls as
// data, the message queue, the timers, the source the waits block on) shown by one of two views:
// a desktop toolkit window on a real display, or the simulated PC's screen, which has no display and
// acts out a script of user actions. The model calls its view; the view feeds the user's input
// back as queued messages.
#include "platform/window.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plat::win {

struct ControlState {
    int id = 0;
    ControlKind kind = ControlKind::Static;
    bool smooth = false;
    std::wstring text;
    Rect rect{0, 0, 1, 1};
    std::optional<FontRequest> font;
    bool enabled = true;
    bool visible = true;
    // Progress bars.
    int lower = 0;
    int upper = 100;
    int step = 1;
    int position = 0;
};

struct WindowState {
    bool exists = false;
    std::wstring title;
    Rect rect; // outer rectangle, screen coordinates
    bool visible = false;
    WindowHandler* handler = nullptr;
    std::vector<ControlState> controls; // in creation order
};

// A message the view puts in the model's queue for the user's input.
struct InputMessage {
    enum class Kind : uint8_t { Command, Char, Close, Timer, Quit } kind = Kind::Char;
    int id = 0;        // button id (Command) or timer id (Timer)
    uint32_t code = 0; // character (Char) or exit code (Quit)
};

class View {
  public:
    virtual ~View() = default;
    virtual int Dpi() = 0;
    virtual Rect WorkArea() = 0;
    virtual bool CreateMainWindow(const WindowState& window) = 0;
    virtual bool CreateControl(const WindowState& window, const ControlState& control) = 0;
    // Something of the window (rectangle, visibility) or of one control changed; show it.
    virtual void WindowChanged(const WindowState& window) = 0;
    virtual void ControlChanged(const WindowState& window, const ControlState& control) = 0;
    virtual void ScrollToBottom(const WindowState& window, const ControlState& control) = 0;
    // Collects the user's input without blocking, handing each message to Post (below). The
    // simulated screen acts out its due script steps here.
    virtual void Poll() = 0;
    // A descriptor that becomes readable when Poll may find input (the display connection), or -1.
    virtual int InputFd() = 0;
    // PC milliseconds until the view has something due (a scripted step after a time), if anything.
    virtual std::optional<uint32_t> NextDueMs() = 0;
    // The program waits for input and nothing else can come: the simulated screen whose script has
    // ended reports it and ends the program; a real display just waits.
    virtual void Idle() = 0;
    virtual MessageBoxAnswer MessageBox(const WindowState& window, const std::wstring& text,
                                        const std::wstring& caption, MessageBoxIcon icon,
                                        MessageBoxButtons buttons, bool owned) = 0;
};

// The model's side, for the views.
void Post(const InputMessage& message);
const WindowState& Window();

// The views; nullptr when the view cannot be had (no display, no simulated screen).
std::unique_ptr<View> MakeSimulatedScreen();
std::unique_ptr<View> MakeDesktopView();

} // namespace plat::win
