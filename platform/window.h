#pragma once
// The window service: one top-level window per process with child controls addressed by id, its
// timers, the thread's message queue, message boxes and the screen's DPI. The window class of the
// program is written once over it; each backend (Win32, a desktop toolkit, the simulated PC's
// screen) builds the window with its own means.
#include <cstdint>
#include <string>

namespace plat {

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

enum class ControlKind : uint8_t {
    Static,   // text, left-aligned, no word wrap, no mnemonic prefix
    Button,   // push button; a click reaches the handler as OnCommand(id)
    Edit,     // read-only multi-line text box with a border and a vertical scroll bar
    Progress, // progress bar
};

// A font of the window: a face at a cell height, or the system's message-box font.
struct FontRequest {
    bool messageFont = false; // the message font of the system's non-client metrics
    std::wstring face;        // otherwise this face ("Segoe UI"), weight 400, at cellHeight pixels
    int cellHeight = 0;
};

// How a control's text is painted, as the handler answers the colour request.
struct ControlColours {
    bool custom = false;  // false: the platform's default painting
    bool setText = false; // the text colour changes
    Rgb text;
    bool transparent = false; // text drawn without its own background box
    Rgb background;           // the text background and the brush of the control's empty area
};

enum class MessageBoxIcon : uint8_t { None, Error, Warning, Information };
enum class MessageBoxButtons : uint8_t { Ok, YesNo };
enum class MessageBoxAnswer : uint8_t { Ok, Yes, No, None };

// The messages of the window that the program handles; the backend calls these while it dispatches.
class WindowHandler {
  public:
    virtual ~WindowHandler() = default;
    // A push button was clicked.
    virtual void OnCommand(int controlId) = 0;
    // The close command: the close box, Alt+F4, Close in the system menu; also a plain request to
    // close the window and the end of the user's session.
    virtual void OnClose() = 0;
    virtual void OnTimer(int timerId) = 0;
    virtual ControlColours OnCtlColor(int controlId) = 0;
};

// A message as it waits in the thread's queue, seen without removing it.
struct WindowMessage {
    enum class Kind : uint8_t { Char, Quit, Other } kind = Kind::Other;
    uint32_t code = 0; // the character (Char) or the exit code (Quit)
};

// Starts the window framework; false when no screen can be had (the program then ends).
bool StartWindowFramework();
// The horizontal logical DPI of the screen.
int ScreenDpi();

// Creates the hidden top-level window at (0, 0) in its creation size, with a caption and a system
// menu but no sizing border and no minimise or maximise box. The handler must outlive the window.
bool CreateMainWindow(const std::wstring& title, int width, int height, WindowHandler& handler);
bool MainWindowExists();
// Child controls, created with the rectangle (0, 0, 1, 1); smooth applies to a progress bar.
bool CreateControl(int id, ControlKind kind, bool smooth = false);
void SetControlFont(int id, const FontRequest& font);
void SetControlText(int id, const std::wstring& text);
void EnableControl(int id, bool enabled);
void MoveControl(int id, const Rect& rect);
// Scrolls a text box so that its last line is in view, once the box has taken its new text.
void ScrollToBottom(int id);

// The outer rectangle of the window in screen coordinates.
Rect MainWindowRect();
void MoveMainWindow(const Rect& rect);
// Centres the window on the screen's work area.
void CenterMainWindow();
bool MainWindowVisible();
// Shows the window without activating it and repaints it at once.
void ShowMainWindow();
void HideMainWindow();

void SetProgressRange(int lower, int upper);
void SetProgressStep(int step);
// Returns the previous position.
int SetProgressPosition(int position);

void SetWindowTimer(int timerId, uint32_t milliseconds);
void KillWindowTimer(int timerId);

// Looks at the next waiting message without removing it; false when none waits.
bool PeekWindowMessage(WindowMessage& message);
// Removes the next waiting message, translates and dispatches it. False when it was the quit
// message (or none was waiting).
bool PumpWindowMessage();
void PostQuitMessage(uint32_t exitCode);
// Blocks until a message waits.
void WaitWindowMessage();

// A modal message box, owned by the window (when it exists and owned is set) or by nobody;
// None when it cannot be shown.
MessageBoxAnswer ShowMessageBox(const std::wstring& text, const std::wstring& caption, MessageBoxIcon icon,
                                MessageBoxButtons buttons, bool owned);

} // namespace plat
