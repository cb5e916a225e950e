// The main window over user32: one top-level window of the process, its child controls, and the
// window procedure that hands their messages to the program's handler.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601 // the non-client metrics record in its full size
#endif
#include "platform/window.h"

#include "platform/spawn.h"
#include "platform/win32/gdi_object.h"
#include "platform/win32/message_source.h"
#include "platform/win32/system_library.h"
#include "platform/win32/window_state.h"

#include <windows.h>

#include <commctrl.h>

namespace plat::win {

namespace {

constexpr wchar_t kWindowClass[] = L"ZentorFwUpdateWindow";
constexpr int kIconResource = 102;

// The system's message-box font is read with the record of Vista and later (504 bytes); the older,
// shorter record is refused by those systems.
static_assert(sizeof(NONCLIENTMETRICSW) == 504);

// How the texts of the controls are painted: the text colour that was last set, the background
// and the one brush handed out for it. Each request replaces the brush, so only one exists.
struct CtlColorState {
    COLORREF text = RGB(0, 0, 0);
    COLORREF background = RGB(240, 240, 240);
    Brush brush;
};

CtlColorState& ColourState() {
    static CtlColorState state;
    return state;
}

COLORREF ToColorRef(const Rgb& colour) {
    return RGB(colour.r, colour.g, colour.b);
}

// The colours the handler wants for a control, applied to the control's device context; nullptr
// when the platform paints the control as usual.
HBRUSH ApplyControlColours(WindowHandler& handler, HDC dc, HWND control) {
    const ControlColours colours = handler.OnCtlColor(::GetDlgCtrlID(control));
    if (!colours.custom)
        return nullptr;
    CtlColorState& state = ColourState();
    if (colours.setText) {
        state.text = ToColorRef(colours.text);
        ::SetTextColor(dc, state.text);
    }
    if (colours.transparent)
        ::SetBkMode(dc, TRANSPARENT);
    state.background = ToColorRef(colours.background);
    ::SetBkColor(dc, state.background);
    state.brush.Reset(::CreateSolidBrush(state.background));
    return state.brush.Get();
}

void EraseWithButtonFace(HDC dc) {
    RECT clip{};
    ::GetClipBox(dc, &clip);
    const Brush face(::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE)));
    const HGDIOBJ previous = ::SelectObject(dc, face.Get());
    ::PatBlt(dc, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, PATCOPY);
    ::SelectObject(dc, previous);
}

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowHandler* handler = MainWindow().handler;
    switch (message) {
    case WM_COMMAND:
        // Menu commands and accelerators share the code of a click; the ids are the buttons' own.
        if (handler && HIWORD(wParam) == BN_CLICKED) {
            handler->OnCommand(LOWORD(wParam));
            return 0;
        }
        break;
    case WM_SYSCOMMAND:
        if (handler && (wParam & 0xFFF0) == SC_CLOSE) {
            handler->OnClose();
            return 0;
        }
        break;
    case WM_CLOSE:
        // A plain request to close (taskkill without /F sends it): left to the default, it destroys
        // the window while the program waits for ever, holding the single-instance mutex.
        if (handler) {
            handler->OnClose();
            return 0;
        }
        break;
    case WM_ENDSESSION:
        // The Windows session ends: once this returns the process may go at any moment, so what
        // the close command puts back is put back first.
        if (handler && wParam) {
            handler->OnClose();
            return 0;
        }
        break;
    case WM_TIMER:
        if (handler) {
            handler->OnTimer(static_cast<int>(wParam));
            return 0;
        }
        break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
        if (handler)
            if (const HBRUSH brush = ApplyControlColours(*handler, reinterpret_cast<HDC>(wParam),
                                                         reinterpret_cast<HWND>(lParam)))
                return reinterpret_cast<LRESULT>(brush);
        break;
    case WM_ERASEBKGND:
        EraseWithButtonFace(reinterpret_cast<HDC>(wParam));
        return 1;
    case WM_NCDESTROY: {
        // Destroyed from outside (the program never destroys it): the services fall silent.
        MainWindowState& window = MainWindow();
        if (window.hwnd == hwnd) {
            window.hwnd = nullptr;
            window.controls.clear();
            SetMessageSource(nullptr);
        }
        break;
    }
    default:
        break;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

bool RegisterWindowClass(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = MainWindowProc;
    wc.hInstance = instance;
    wc.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(kIconResource)); // none: the system's
    // The arrow with the busy sign; the name is an ordinal whatever the build's character set.
    wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_APPSTARTING));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = kWindowClass;
    return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

struct ControlClass {
    const wchar_t* name;
    DWORD style;
};

ControlClass ClassOf(ControlKind kind, bool smooth) {
    switch (kind) {
    case ControlKind::Static:
        return {L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX};
    case ControlKind::Button:
        return {L"BUTTON", BS_PUSHBUTTON};
    case ControlKind::Edit:
        return {L"EDIT", WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | WS_VSCROLL | WS_TABSTOP |
                             ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY};
    case ControlKind::Progress:
        return {PROGRESS_CLASSW, smooth ? static_cast<DWORD>(PBS_SMOOTH) : 0u};
    }
    return {L"STATIC", 0};
}

HFONT MessageFont(MainWindowState& window) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    Font font(::CreateFontIndirectW(&metrics.lfMessageFont));
    if (!font)
        return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    window.fonts.push_back(std::move(font));
    return window.fonts.back().Get();
}

HFONT FaceFont(MainWindowState& window, const FontRequest& request) {
    Font font(::CreateFontW(request.cellHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_CHARACTER_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            FIXED_PITCH | FF_MODERN, request.face.c_str()));
    if (!font)
        return nullptr;
    window.fonts.push_back(std::move(font));
    return window.fonts.back().Get();
}

void DispatchPending() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Not this routine's to act on: left for the program's own loop to see.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

MessageSource& WindowMessageSource() {
    static MessageSource source{DispatchPending};
    return source;
}

} // namespace

MainWindowState& MainWindow() {
    static MainWindowState window;
    return window;
}

HWND ControlWindow(int id) {
    for (const ControlEntry& control : MainWindow().controls)
        if (control.id == id)
            return control.hwnd;
    return nullptr;
}

HWND ProgressWindow() {
    for (const ControlEntry& control : MainWindow().controls)
        if (control.kind == ControlKind::Progress)
            return control.hwnd;
    return nullptr;
}

} // namespace plat::win

namespace plat {

using namespace plat::win;

// The common controls come from the system (see system_library.h); the manifest's dependency picks
// their version 6 as it would for an import.
bool StartWindowFramework() {
    using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    static const auto init = win::SystemFunction<InitFn>(L"comctl32.dll", "InitCommonControlsEx");
    if (!init)
        return false;
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES;
    init(&controls);
    const ScreenDc screen;
    return ::GetDesktopWindow() != nullptr && screen.Get() != nullptr;
}

int ScreenDpi() {
    const ScreenDc screen;
    return screen.Get() ? ::GetDeviceCaps(screen.Get(), LOGPIXELSX) : 96;
}

bool CreateMainWindow(const std::wstring& title, int width, int height, WindowHandler& handler) {
    MainWindowState& window = MainWindow();
    if (window.hwnd)
        return false;
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    if (!RegisterWindowClass(instance))
        return false;
    window.handler = &handler;
    window.hwnd = ::CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE, kWindowClass,
                                    title.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, width, height,
                                    nullptr, nullptr, instance, nullptr);
    if (!window.hwnd) {
        window.handler = nullptr;
        return false;
    }
    SetMessageSource(&WindowMessageSource());
    return true;
}

bool MainWindowExists() {
    return MainWindow().hwnd != nullptr;
}

bool CreateControl(int id, ControlKind kind, bool smooth) {
    MainWindowState& window = MainWindow();
    if (!window.hwnd || ControlWindow(id))
        return false;
    const ControlClass cls = ClassOf(kind, smooth);
    const HWND control = ::CreateWindowExW(0, cls.name, L"", WS_CHILD | WS_VISIBLE | cls.style, 0, 0, 1, 1,
                                           window.hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                           ::GetModuleHandleW(nullptr), nullptr);
    if (!control)
        return false;
    window.controls.push_back({id, kind, control});
    return true;
}

void SetControlFont(int id, const FontRequest& request) {
    const HWND control = ControlWindow(id);
    if (!control)
        return;
    MainWindowState& window = MainWindow();
    const HFONT font = request.messageFont ? MessageFont(window) : FaceFont(window, request);
    if (font)
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void SetControlText(int id, const std::wstring& text) {
    if (const HWND control = ControlWindow(id))
        ::SetWindowTextW(control, text.c_str());
}

void EnableControl(int id, bool enabled) {
    if (const HWND control = ControlWindow(id))
        ::EnableWindow(control, enabled ? TRUE : FALSE);
}

void MoveControl(int id, const Rect& rect) {
    if (const HWND control = ControlWindow(id))
        ::MoveWindow(control, rect.left, rect.top, rect.Width(), rect.Height(), TRUE);
}

void ScrollToBottom(int id) {
    // Posted, not sent: the box scrolls once it has laid out the text it was just given.
    if (const HWND control = ControlWindow(id))
        ::PostMessageW(control, WM_VSCROLL, SB_BOTTOM, 0);
}

Rect MainWindowRect() {
    RECT rect{};
    if (const HWND hwnd = MainWindow().hwnd)
        ::GetWindowRect(hwnd, &rect);
    return {rect.left, rect.top, rect.right, rect.bottom};
}

void MoveMainWindow(const Rect& rect) {
    if (const HWND hwnd = MainWindow().hwnd)
        ::MoveWindow(hwnd, rect.left, rect.top, rect.Width(), rect.Height(), TRUE);
}

void CenterMainWindow() {
    const HWND hwnd = MainWindow().hwnd;
    if (!hwnd)
        return;
    RECT area{};
    if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0))
        return;
    RECT rect{};
    ::GetWindowRect(hwnd, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    int left = area.left + (area.right - area.left - width) / 2;
    int top = area.top + (area.bottom - area.top - height) / 2;
    // A window larger than the work area keeps its caption in view.
    if (left < area.left)
        left = area.left;
    if (top < area.top)
        top = area.top;
    ::SetWindowPos(hwnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool MainWindowVisible() {
    const HWND hwnd = MainWindow().hwnd;
    return hwnd && ::IsWindowVisible(hwnd);
}

void ShowMainWindow() {
    const HWND hwnd = MainWindow().hwnd;
    if (!hwnd)
        return;
    ::ShowWindow(hwnd, SW_SHOWNA);
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
}

void HideMainWindow() {
    if (const HWND hwnd = MainWindow().hwnd)
        ::ShowWindow(hwnd, SW_HIDE);
}

void SetProgressRange(int lower, int upper) {
    if (const HWND bar = ProgressWindow())
        ::SendMessageW(bar, PBM_SETRANGE32, static_cast<WPARAM>(lower), static_cast<LPARAM>(upper));
}

void SetProgressStep(int step) {
    if (const HWND bar = ProgressWindow())
        ::SendMessageW(bar, PBM_SETSTEP, static_cast<WPARAM>(step), 0);
}

int SetProgressPosition(int position) {
    const HWND bar = ProgressWindow();
    if (!bar)
        return 0;
    return static_cast<int>(::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0));
}

} // namespace plat
