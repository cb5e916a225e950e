// The Win32 window service checked against the real user32 (run under Wine with a virtual X
// display): the program's window is built through platform/window.h exactly as the program builds
// it, and what the tests read back comes from the system's own windows, not from the service.
//
// Run with --demo to leave the window open for a screenshot: Escape then ends the process with 20,
// the Exit button with 20 and the close command with 0, as the program does. Run with --tool-run to
// have the program's own window wait for a tool that never ends, as Check and Update wait for
// theirs: Escape must end it with 20 in the middle of that wait.
#include "platform/window.h"
#include "shared/run_options.h"
#include "tools/exec_and_wait.h"
#include "ui/main_window.h"
#include "ui/window_layout.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The window is found by this exact title (MainHwnd), so BuildProgramWindow, the tests and the
// tool-run demo must all use the same text.
constexpr wchar_t kTitle[] = L"Orvana Thunderbolt 3 Dock Varo_Vantra Dock firmware update";

// Child window IDs. GetDlgItem looks controls up by them, and the handler compares command, timer
// and colour IDs against them.
enum ControlId {
    Notice = 11,
    Caption = 12,
    Info = 13,
    Log = 14,
    Progress = 20,
    Exit = 100,
    Check = 101,
    Update = 102,
    About = 103
};

// Panel grey that the colour answers use and the colour and pixel tests expect back.
constexpr plat::Rgb kPanel{240, 240, 240};

// Records what the window delivers, so tests can compare it with the system messages they sent. In
// demo mode the Exit command ends the process with 20 and a close with 0.
class RecordingHandler : public plat::WindowHandler {
  public:
    std::vector<int> commands;
    std::vector<int> timers;
    int closes = 0;
    bool demo = false;

    void OnCommand(int id) override {
        commands.push_back(id);
        if (demo && id == Exit)
            std::exit(20);
    }
    void OnClose() override {
        ++closes;
        if (demo)
            std::exit(0);
    }
    void OnTimer(int id) override { timers.push_back(id); }
    // The colour test shows the effect of each answer. Notice gets blue text on a transparent
    // background with the panel brush. Caption and Info get black text the same way. Log gets only
    // the panel background colour and brush. Any other ID returns the default-constructed answer,
    // which leaves painting to the system.
    plat::ControlColours OnCtlColor(int id) override {
        plat::ControlColours colours;
        switch (id) {
        case Notice:
            return {true, true, {0, 0, 255}, true, kPanel};
        case Caption:
        case Info:
            return {true, true, {0, 0, 0}, true, kPanel};
        case Log:
            return {true, false, {}, false, kPanel};
        default:
            return colours;
        }
    }
};

// One handler for the whole run; the window is built once in main and every test reads this same
// handler.
RecordingHandler& Handler() {
    static RecordingHandler handler;
    return handler;
}

// Computed once from the screen DPI; building the window and checking it use the same rectangles.
const MainWindowLayout& Layout() {
    static const MainWindowLayout layout = LayoutForScale(ScaleForDpi(plat::ScreenDpi()));
    return layout;
}

plat::Rect ToRect(const LayoutRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// The program's window, built in the program's order: controls, fonts, layout, centring, showing.
bool BuildProgramWindow() {
    // The 390 by 130 size given here is replaced below by the layout's width and height.
    if (!plat::StartWindowFramework() || !plat::CreateMainWindow(kTitle, 390, 130, Handler()))
        return false;
    // Controls are created in this order, each visible, each with its initial text.
    const struct {
        int id;
        plat::ControlKind kind;
        const wchar_t* text;
    } controls[] = {{Caption, plat::ControlKind::Static, L""},
                    {Notice, plat::ControlKind::Static, L""},
                    {Info, plat::ControlKind::Static, L""},
                    {Progress, plat::ControlKind::Progress, L""},
                    {Exit, plat::ControlKind::Button, L" Exit "},
                    {Check, plat::ControlKind::Button, L" Check "},
                    {Update, plat::ControlKind::Button, L" Update "},
                    {About, plat::ControlKind::Button, L" About "},
                    {Log, plat::ControlKind::Edit, L""}};
    for (const auto& control : controls) {
        if (!plat::CreateControl(control.id, control.kind, true))
            return false;
        plat::SetControlText(control.id, control.text);
    }
    // The five take the first font form; the font test expects them to carry the system message
    // font.
    for (const int id : {Exit, Check, Update, About, Log})
        plat::SetControlFont(id, {true, L"", 0});
    const float scale = ScaleForDpi(plat::ScreenDpi());
    const MainWindowFonts fonts = FontsForScale(scale);
    plat::SetControlFont(Caption, {false, L"Segoe UI", fonts.captionHeight});
    plat::SetControlFont(Notice, {false, L"Segoe UI", fonts.textHeight});
    plat::SetControlFont(Info, {false, L"Segoe UI", fonts.infoHeight});

    // The window's right and bottom are set to the layout's width and height before the move; the
    // layout test then expects exactly that outer size.
    const MainWindowLayout& l = Layout();
    plat::Rect outer = plat::MainWindowRect();
    outer.right = l.width;
    outer.bottom = l.height;
    plat::MoveMainWindow(outer);
    const std::pair<int, LayoutRect> places[] = {
        {Exit, l.CancelRect},   {Progress, l.ProgressRect}, {Check, l.CheckRect},
        {Update, l.UpdateRect}, {About, l.AboutRect},       {Caption, l.TextNoticeRect},
        {Notice, l.TextRect},   {Info, l.TextInfoRect},     {Log, l.MessageRect}};
    for (const auto& [id, rect] : places)
        plat::MoveControl(id, ToRect(rect));
    // Centred after sizing, so the centring uses the final size, and shown only after that.
    plat::CenterMainWindow();
    plat::ShowMainWindow();
    plat::SetControlText(Caption, L"Before continuing, ensure the following:");
    plat::SetControlText(Info, L"Information:");
    plat::SetControlText(
        Notice, L"1. Your computer battery life if over 25%. \r\n2. Do not unplug the dock during "
                L"update. \r\n3. Do not put your computer into sleep or hibernate mode during update.");
    // Range and step as the program sets them; the progress test changes them and restores the
    // range.
    plat::SetProgressRange(0, 100);
    plat::SetProgressStep(1);
    return true;
}

HWND MainHwnd() {
    return ::FindWindowW(nullptr, kTitle);
}

HWND Control(int id) {
    return ::GetDlgItem(MainHwnd(), id);
}

// Dispatches whatever waits, without blocking.
void Drain() {
    // PumpWindowMessage reports whether it dispatched one message. It returns false on an empty
    // queue and also once it has taken a quit message.
    while (plat::PumpWindowMessage()) {
    }
}

// Pumps until the condition holds or two seconds have passed.
template <typename Condition> bool PumpUntil(Condition done) {
    // The unsigned tick difference stays right across a GetTickCount wrap. When nothing was
    // pumped, the wait sleeps up to 20 ms but wakes on any input.
    const DWORD start = ::GetTickCount();
    while (!done()) {
        if (::GetTickCount() - start > 2000)
            return false;
        if (!plat::PumpWindowMessage())
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

// GetWindowRect gives screen coordinates. MapWindowPoints treats the RECT as two POINTs and maps
// them into the main window's client area, where the layout rectangles live.
RECT ClientRectOf(HWND control) {
    RECT rect{};
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(nullptr, MainHwnd(), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

TEST(Win32Window, WindowHasTheProgramsClassAndStyles) {
    const HWND hwnd = MainHwnd();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_TRUE(plat::MainWindowExists());
    const LONG style = ::GetWindowLongW(hwnd, GWL_STYLE);
    // The popup, caption and system menu bits must all be set; no sizing frame, minimise or
    // maximise box, or child bit.
    EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU), WS_POPUP | WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CHILD), 0);
    const LONG exStyle = ::GetWindowLongW(hwnd, GWL_EXSTYLE);
    const LONG wantedEx = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE;
    EXPECT_EQ(exStyle & wantedEx, wantedEx);
    EXPECT_EQ(::GetWindow(hwnd, GW_OWNER), nullptr);
    EXPECT_EQ(::GetClassLongW(hwnd, GCL_STYLE), static_cast<DWORD>(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS));
    // The class cursor must be the shared app-starting cursor, which LoadCursorW with a null
    // module returns.
    EXPECT_EQ(reinterpret_cast<HCURSOR>(::GetClassLongPtrW(hwnd, GCLP_HCURSOR)),
              ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_APPSTARTING)));
    wchar_t title[128] = {};
    ::GetWindowTextW(hwnd, title, 128);
    EXPECT_STREQ(title, kTitle);
}

TEST(Win32Window, ControlsHaveTheirClassesAndStyles) {
    const DWORD text = WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX;
    const DWORD button = WS_CHILD | WS_VISIBLE;
    // The edit control takes WS_BORDER off its style and draws the border itself.
    const DWORD log = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL | WS_TABSTOP |
                      ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY;
    const struct {
        int id;
        const wchar_t* className;
        DWORD style; // every bit must be set
        const wchar_t* label;
    } cases[] = {{Caption, L"Static", text, L"Before continuing, ensure the following:"},
                 {Notice, L"Static", text, nullptr},
                 {Info, L"Static", text, L"Information:"},
                 {Progress, PROGRESS_CLASSW, WS_CHILD | WS_VISIBLE | PBS_SMOOTH, nullptr},
                 {Exit, L"Button", button, L" Exit "},
                 {Check, L"Button", button, L" Check "},
                 {Update, L"Button", button, L" Update "},
                 {About, L"Button", button, L" About "},
                 {Log, L"Edit", log, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const HWND control = Control(c.id);
        ASSERT_NE(control, nullptr);
        wchar_t name[64] = {};
        ::GetClassNameW(control, name, 64);
        // Class names are compared without regard to case; a mismatch prints the name the system
        // gave.
        EXPECT_EQ(_wcsicmp(name, c.className), 0) << std::string(name, name + wcslen(name));
        const DWORD style = static_cast<DWORD>(::GetWindowLongW(control, GWL_STYLE));
        EXPECT_EQ(style & c.style, c.style);
        // SS_LEFTNOWORDWRAP is a value inside SS_TYPEMASK, not a separate flag. A bit test alone
        // would also pass other static types that share its bits, so the whole type field is
        // compared.
        if (c.id == Caption || c.id == Notice || c.id == Info) {
            EXPECT_EQ(style & SS_TYPEMASK, static_cast<DWORD>(SS_LEFTNOWORDWRAP));
        }
        if (c.label) {
            wchar_t label[128] = {};
            ::GetWindowTextW(control, label, 128);
            EXPECT_STREQ(label, c.label);
        }
    }
}

TEST(Win32Window, WindowAndControlsSitWhereTheLayoutPutsThem) {
    const MainWindowLayout& l = Layout();
    RECT outer{};
    ASSERT_TRUE(::GetWindowRect(MainHwnd(), &outer));
    EXPECT_EQ(outer.right - outer.left, l.width);
    EXPECT_EQ(outer.bottom - outer.top, l.height);
    const plat::Rect seen = plat::MainWindowRect();
    // The service's own window rectangle must match the system's one exactly.
    EXPECT_EQ(seen, (plat::Rect{outer.left, outer.top, outer.right, outer.bottom}));

    const std::pair<int, LayoutRect> places[] = {
        {Caption, l.TextNoticeRect}, {Notice, l.TextRect}, {Check, l.CheckRect},
        {Update, l.UpdateRect},      {Exit, l.CancelRect}, {About, l.AboutRect},
        {Info, l.TextInfoRect},      {Log, l.MessageRect}, {Progress, l.ProgressRect}};
    for (const auto& [id, want] : places) {
        SCOPED_TRACE(id);
        const RECT got = ClientRectOf(Control(id));
        EXPECT_EQ((LayoutRect{got.left, got.top, got.right, got.bottom}), want);
    }
    // At 96 DPI the layout is pinned to known numbers: a 700-wide window and a log ending at
    // client y 514.
    if (plat::ScreenDpi() == 96) {
        EXPECT_EQ(l.width, 700);
        EXPECT_EQ(ClientRectOf(Control(Log)).bottom, 514);
    }
}

TEST(Win32Window, WindowIsCentredOnTheWorkAreaAndShown) {
    RECT area{};
    ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
    RECT outer{};
    ::GetWindowRect(MainHwnd(), &outer);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    ASSERT_LE(width, area.right - area.left) << "the screen is too small for this check";
    // Integer division floors the centring offset. A work area 1920 wide at left 0 and a window
    // 700 wide give left = 0 + (1920 - 700) / 2 = 610.
    EXPECT_EQ(outer.left, area.left + (area.right - area.left - width) / 2);
    EXPECT_EQ(outer.top, area.top + (area.bottom - area.top - height) / 2);
    EXPECT_TRUE(::IsWindowVisible(MainHwnd()));
    EXPECT_TRUE(plat::MainWindowVisible());

    plat::HideMainWindow();
    EXPECT_FALSE(::IsWindowVisible(MainHwnd()));
    EXPECT_FALSE(plat::MainWindowVisible());
    plat::ShowMainWindow();
    EXPECT_TRUE(::IsWindowVisible(MainHwnd()));
    // Shown without taking the focus from whatever had it.
    EXPECT_NE(::GetActiveWindow(), MainHwnd());
}

// WM_GETFONT returns the control's font handle. With none, the expectation fails and a zeroed
// LOGFONTW comes back, so the field checks fail too.
LOGFONTW FontOf(int id) {
    LOGFONTW font{};
    const auto handle = reinterpret_cast<HFONT>(::SendMessageW(Control(id), WM_GETFONT, 0, 0));
    EXPECT_NE(handle, nullptr) << id;
    if (handle)
        ::GetObjectW(handle, sizeof(font), &font);
    return font;
}

TEST(Win32Window, ControlsDrawWithTheRequestedFonts) {
    const MainWindowFonts fonts = FontsForScale(ScaleForDpi(plat::ScreenDpi()));
    const std::pair<int, int> faces[] = {
        {Caption, fonts.captionHeight}, {Notice, fonts.textHeight}, {Info, fonts.infoHeight}};
    for (const auto& [id, height] : faces) {
        SCOPED_TRACE(id);
        const LOGFONTW font = FontOf(id);
        EXPECT_STREQ(font.lfFaceName, L"Segoe UI");
        EXPECT_EQ(font.lfHeight, height);
        EXPECT_EQ(font.lfWidth, 0);
        EXPECT_EQ(font.lfWeight, FW_NORMAL);
        EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
        EXPECT_EQ(font.lfOutPrecision, OUT_CHARACTER_PRECIS);
        EXPECT_EQ(font.lfQuality, DEFAULT_QUALITY);
        EXPECT_EQ(font.lfPitchAndFamily, FIXED_PITCH | FF_MODERN);
        EXPECT_FALSE(font.lfItalic || font.lfUnderline || font.lfStrikeOut);
    }
    // Buttons and the log must match the face and height of the system's message font, whatever
    // this display reports.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    ASSERT_TRUE(::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
    for (const int id : {Exit, Check, Update, About, Log}) {
        SCOPED_TRACE(id);
        const LOGFONTW font = FontOf(id);
        EXPECT_STREQ(font.lfFaceName, metrics.lfMessageFont.lfFaceName);
        EXPECT_EQ(font.lfHeight, metrics.lfMessageFont.lfHeight);
    }
}

// A size mismatch means the handle did not describe a live brush.
COLORREF BrushColour(HBRUSH brush) {
    LOGBRUSH logBrush{};
    EXPECT_EQ(::GetObjectW(brush, sizeof(logBrush), &logBrush), static_cast<int>(sizeof(logBrush)));
    return logBrush.lbColor;
}

TEST(Win32Window, ColourRequestsPaintAsTheHandlerAnswersWithOneBrushAtATime) {
    // A memory DC compatible with the screen gives the colour messages a DC to write into. ask
    // resets the text colour, background mode and background colour to sentinels before each
    // request, so any change comes from the handler's answer.
    const HDC screen = ::GetDC(nullptr);
    const HDC dc = ::CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    ASSERT_NE(dc, nullptr);
    const auto ask = [&](UINT message, int id) {
        ::SetTextColor(dc, RGB(1, 2, 3));
        ::SetBkMode(dc, OPAQUE);
        ::SetBkColor(dc, RGB(4, 5, 6));
        return reinterpret_cast<HBRUSH>(::SendMessageW(MainHwnd(), message, reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(Control(id))));
    };

    const HBRUSH notice = ask(WM_CTLCOLORSTATIC, Notice);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(::GetTextColor(dc), RGB(0, 0, 255));
    EXPECT_EQ(::GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(::GetBkColor(dc), RGB(240, 240, 240));
    EXPECT_EQ(BrushColour(notice), RGB(240, 240, 240));

    const HBRUSH caption = ask(WM_CTLCOLORSTATIC, Caption);
    EXPECT_EQ(::GetTextColor(dc), RGB(0, 0, 0));
    // Only one brush is kept at a time: answering for Caption deletes the brush handed out for
    // Notice, and GetObjectType returns 0 for a deleted handle.
    EXPECT_EQ(::GetObjectType(notice), 0u) << "the previous brush is deleted";
    EXPECT_EQ(::GetObjectType(caption), static_cast<DWORD>(OBJ_BRUSH));

    // The log box: only its background, through either colour message.
    const HBRUSH log = ask(WM_CTLCOLOREDIT, Log);
    // For the log, the text colour and background mode keep their sentinels; only the background
    // colour changes.
    EXPECT_EQ(::GetTextColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(::GetBkMode(dc), OPAQUE);
    EXPECT_EQ(::GetBkColor(dc), RGB(240, 240, 240));
    EXPECT_EQ(BrushColour(log), RGB(240, 240, 240));

    // A control the handler leaves alone is painted by the system; the kept brush stays.
    const HBRUSH button = ask(WM_CTLCOLORSTATIC, Exit);
    EXPECT_NE(button, log);
    EXPECT_EQ(::GetObjectType(log), static_cast<DWORD>(OBJ_BRUSH));
    ::DeleteDC(dc);
}

// What is on the screen: the notice's pixels are blue text on the light grey panel.
TEST(Win32Window, NoticeIsDrawnBlueOnLightGrey) {
    ::RedrawWindow(MainHwnd(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // The redraw erases and paints every child at once; Drain then dispatches anything it queued.
    Drain();
    const HWND notice = Control(Notice);
    RECT client{};
    ::GetClientRect(notice, &client);
    const HDC dc = ::GetDC(notice);
    ASSERT_NE(dc, nullptr);
    int blue = 0;
    int other = 0;
    // Samples every second column. A pixel counts as a blend of blue text and grey panel when r
    // and g differ by at most 8, b is at least r, and r is at most 240. For example, (120, 120,
    // 248) is a blend, while (250, 250, 250) counts as other because r > 240.
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; x += 2) {
            const COLORREF pixel = ::GetPixel(dc, x, y);
            const int r = GetRValue(pixel);
            const int g = GetGValue(pixel);
            const int b = GetBValue(pixel);
            if (pixel == RGB(0, 0, 255))
                ++blue;
            else if (std::abs(r - g) > 8 || b < r || r > 240)
                ++other; // not a blend of the blue text with the grey panel
        }
    // The bottom-right pixel must be bare panel grey.
    const COLORREF corner = ::GetPixel(dc, client.right - 1, client.bottom - 1);
    ::ReleaseDC(notice, dc);
    EXPECT_GT(blue, 50);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(corner, RGB(240, 240, 240));
}

TEST(Win32Window, ClicksCloseCommandsAndTimersReachTheHandler) {
    RecordingHandler& handler = Handler();
    // Drains first, so no command queued by earlier tests lands in the cleared list.
    Drain();
    handler.commands.clear();
    ::SendMessageW(Control(Check), BM_CLICK, 0, 0);
    Drain();
    EXPECT_EQ(handler.commands, std::vector<int>{Check});

    plat::EnableControl(Update, false);
    EXPECT_FALSE(::IsWindowEnabled(Control(Update)));
    plat::EnableControl(Update, true);
    EXPECT_TRUE(::IsWindowEnabled(Control(Update)));

    // The close box, Alt+F4 and the system menu all arrive as the close command; other system
    // commands keep their usual handling.
    handler.closes = 0;
    ::PostMessageW(MainHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
    ::PostMessageW(MainHwnd(), WM_SYSKEYDOWN, VK_F4, 1 << 29);
    // SC_CLOSE and Alt+F4 each count as one close; bit 29 of lParam is the context code that marks
    // Alt as held. The window stays alive, because the handler decides what a close does.
    EXPECT_TRUE(PumpUntil([&] { return handler.closes == 2; })) << handler.closes;
    EXPECT_TRUE(::IsWindow(MainHwnd()));
    // A plain close request (taskkill) and the end of the session reach it too, and the window is
    // not destroyed behind the program's back; a session that goes on is no end.
    ::PostMessageW(MainHwnd(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return handler.closes == 3; })) << handler.closes;
    // The query is answered TRUE. WM_ENDSESSION with FALSE means the session goes on and counts no
    // close; with TRUE it counts the fourth.
    EXPECT_EQ(::SendMessageW(MainHwnd(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    ::SendMessageW(MainHwnd(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    EXPECT_EQ(handler.closes, 3);
    ::SendMessageW(MainHwnd(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_EQ(handler.closes, 4);
    EXPECT_TRUE(::IsWindow(MainHwnd()));
    // Only Check's click arrived as a command; none of the closes did.
    EXPECT_TRUE(handler.commands.size() == 1);

    // Timer 2 ticks every 10 ms. After the kill, Drain removes any tick already queued, and the
    // next 60 ms must add none.
    handler.timers.clear();
    plat::SetWindowTimer(2, 10);
    EXPECT_TRUE(PumpUntil([&] { return !handler.timers.empty(); }));
    plat::KillWindowTimer(2);
    Drain();
    const size_t fired = handler.timers.size();
    ::Sleep(60);
    Drain();
    EXPECT_EQ(handler.timers.size(), fired) << "a killed timer fires no more";
    EXPECT_EQ(handler.timers.front(), 2);
}

TEST(Win32Window, QueueShowsCharactersAndTheQuitMessageBeforeTheyAreTaken) {
    Drain();
    plat::WindowMessage message;
    EXPECT_FALSE(plat::PeekWindowMessage(message));

    ::PostMessageW(Control(Log), WM_CHAR, 27, 1);
    ASSERT_TRUE(plat::PeekWindowMessage(message));
    EXPECT_EQ(message.kind, plat::WindowMessage::Kind::Char);
    EXPECT_EQ(message.code, 27u);
    // Looked at and left: the wait must not sleep past it.
    plat::WaitWindowMessage();
    EXPECT_TRUE(plat::PumpWindowMessage());

    ::PostMessageW(MainHwnd(), WM_NULL, 0, 0);
    ASSERT_TRUE(plat::PeekWindowMessage(message));
    EXPECT_EQ(message.kind, plat::WindowMessage::Kind::Other);
    Drain();

    // Peek shows the quit and its code. Pumping takes it and returns false, after which the queue
    // is empty.
    plat::PostQuitMessage(7);
    ASSERT_TRUE(plat::PeekWindowMessage(message));
    EXPECT_EQ(message.kind, plat::WindowMessage::Kind::Quit);
    EXPECT_EQ(message.code, 7u);
    EXPECT_FALSE(plat::PumpWindowMessage());
    EXPECT_FALSE(plat::PeekWindowMessage(message));
}

TEST(Win32Window, ProgressBarTakesRangeStepAndPosition) {
    plat::SetProgressRange(5, 250);
    PBRANGE range{};
    ::SendMessageW(Control(Progress), PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iLow, 5);
    EXPECT_EQ(range.iHigh, 250);
    plat::SetProgressRange(0, 100);
    plat::SetProgressStep(3);
    plat::SetProgressPosition(0);
    // SetProgressPosition returns the previous position, so 0 and then 40. With step 3, one
    // PBM_STEPIT moves 60 to 63.
    EXPECT_EQ(plat::SetProgressPosition(40), 0);
    EXPECT_EQ(plat::SetProgressPosition(60), 40);
    EXPECT_EQ(::SendMessageW(Control(Progress), PBM_GETPOS, 0, 0), 60);
    ::SendMessageW(Control(Progress), PBM_STEPIT, 0, 0);
    EXPECT_EQ(::SendMessageW(Control(Progress), PBM_GETPOS, 0, 0), 63);
}

TEST(Win32Window, LogBoxTakesItsTextAndScrollsToTheEnd) {
    std::wstring text;
    // Sixty lines are more than the box shows, so scrolling to the bottom must move the first
    // visible line past 30.
    for (int line = 0; line < 60; ++line)
        text += L"line " + std::to_wstring(line) + L"\r\n";
    plat::SetControlText(Log, text);
    EXPECT_EQ(::SendMessageW(Control(Log), EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    plat::ScrollToBottom(Log);
    Drain();
    EXPECT_GT(::SendMessageW(Control(Log), EM_GETFIRSTVISIBLELINE, 0, 0), 30);
    // One extra character for the terminator; the string is then cut to the count GetWindowTextW
    // returns.
    std::wstring back(text.size() + 1, L'\0');
    back.resize(
        static_cast<size_t>(::GetWindowTextW(Control(Log), back.data(), static_cast<int>(back.size()))));
    EXPECT_EQ(back, text);
    // Leaves the log empty.
    plat::SetControlText(Log, L"");
}

// A message box is modal: a helper thread finds it, notes its owner and buttons, and answers it.
struct BoxSeen {
    bool found = false;
    HWND owner = nullptr;
    bool hasYes = false;
    bool hasOk = false;
    std::wstring text;
};

// Polls up to 500 times, 10 ms apart (about five seconds), for a dialog of class #32770 with this
// caption. It reads the owner and which buttons are visible, then posts a click of the given
// button; the loop stops once the box was found.
BoxSeen AnswerBox(const wchar_t* caption, int button) {
    BoxSeen seen;
    for (int tries = 0; tries < 500 && !seen.found; ++tries) {
        // Looked at once it is shown: until then its buttons are still being arranged.
        const HWND box = ::FindWindowW(L"#32770", caption);
        if (!box || !::IsWindowVisible(box)) {
            ::Sleep(10);
            continue;
        }
        seen.found = true;
        seen.owner = ::GetWindow(box, GW_OWNER);
        // Some systems keep every button in the box's template and hide the ones not asked for.
        seen.hasYes = ::IsWindowVisible(::GetDlgItem(box, IDYES));
        seen.hasOk = ::IsWindowVisible(::GetDlgItem(box, IDOK));
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(box, button)));
    }
    return seen;
}

TEST(Win32Window, MessageBoxesAnswerAndKeepTheirOwner) {
    const struct {
        plat::MessageBoxButtons buttons;
        plat::MessageBoxIcon icon;
        bool owned;
        int click;
        plat::MessageBoxAnswer answer;
    } cases[] = {
        {plat::MessageBoxButtons::YesNo, plat::MessageBoxIcon::Warning, false, IDYES,
         plat::MessageBoxAnswer::Yes},
        {plat::MessageBoxButtons::YesNo, plat::MessageBoxIcon::Warning, true, IDNO,
         plat::MessageBoxAnswer::No},
        {plat::MessageBoxButtons::Ok, plat::MessageBoxIcon::Information, true, IDOK,
         plat::MessageBoxAnswer::Ok},
        {plat::MessageBoxButtons::Ok, plat::MessageBoxIcon::Error, false, IDOK, plat::MessageBoxAnswer::Ok},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        // Each case has its own caption, so FindWindowW cannot find a box left from an earlier
        // case.
        const std::wstring caption = L"== Warning == " + std::to_wstring(n++);
        BoxSeen seen;
        // ShowMessageBox blocks until the box is answered, so the answering thread starts first.
        // seen is written only by that thread and read after the join.
        std::thread answerer([&] { seen = AnswerBox(caption.c_str(), c.click); });
        const plat::MessageBoxAnswer answer =
            plat::ShowMessageBox(L"The computer will be rebooted now.", caption, c.icon, c.buttons, c.owned);
        answerer.join();
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(answer, c.answer);
        // An owned box is owned by the program's window; an unowned one has no owner.
        EXPECT_EQ(seen.owner, c.owned ? MainHwnd() : nullptr);
        EXPECT_EQ(seen.hasYes, c.buttons == plat::MessageBoxButtons::YesNo);
        EXPECT_EQ(seen.hasOk, c.buttons == plat::MessageBoxButtons::Ok);
    }
}

// The window left open for a screenshot and real keys: the program's loop, with Escape ending it.
int RunDemo() {
    // Demo mode makes Exit end the process with 20 and a close end it with 0.
    Handler().demo = true;
    if (!BuildProgramWindow())
        return 1;
    std::wstring log;
    for (const wchar_t* line :
         {L"Orvana Thunderbolt 3 dock FW utility V1.0.0.0", L"Firmware package version: demo",
          L"===================================================================", L"Date: 2026/12/01",
          L"Time: 12:00:00"}) {
        log += line;
        log += L"\r\n";
    }
    plat::SetControlText(Log, log);
    plat::ScrollToBottom(Log);
    plat::SetProgressPosition(40);
    for (;;) {
        plat::WindowMessage message;
        // Peeks before dispatching so Escape is seen first, and blocks in WaitWindowMessage while
        // the queue is empty.
        if (!plat::PeekWindowMessage(message)) {
            plat::WaitWindowMessage();
            continue;
        }
        // Escape ends the demo with 20 without being dispatched.
        if (message.kind == plat::WindowMessage::Kind::Char && message.code == 27)
            return 20;
        plat::PumpWindowMessage();
    }
}

// The program's window in the middle of a tool run: the wait is the one Check and Update use.
int RunToolDemo() {
    if (!plat::StartWindowFramework())
        return 1;
    RunOptions.gui = true;
    RunOptions.silent = false;
    RunOptions.mode = RunMode::Window;
    // Builds the window through the program's own window object, with the run options set to the
    // interactive window mode first.
    theMainWnd.InitWindow(kTitle, true);
    theMainWnd.SetNoticeText(
        L"1. Your computer battery life if over 25%%. \r\n2. Do not unplug the dock during "
        L"update. \r\n3. Do not put your computer into sleep or hibernate mode during update.");
    theMainWnd.AppendLine(L"A tool runs; Escape ends the program with 20.");
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder(self);
    // Keeps the folder without its trailing backslash; the backslash is added back before the
    // tool's name.
    folder.resize(folder.find_last_of(L'\\'));
    // The tool's hang verb writes "started" and sleeps without end, so this wait returns only when
    // the wait itself gives up.
    ExecAndWait(L"\"" + folder + L"\\stand_in_tool.exe\" hang", 60, true);
    return 1; // the wait ended without the program ending: Escape was lost
}

} // namespace

// The demo flags are checked before gtest sees the arguments. All tests share the one window built
// here, before RUN_ALL_TESTS.
int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--demo") == 0)
        return RunDemo();
    if (argc > 1 && std::strcmp(argv[1], "--tool-run") == 0)
        return RunToolDemo();
    ::testing::InitGoogleTest(&argc, argv);
    if (!BuildProgramWindow()) {
        std::fprintf(stderr, "the window could not be built\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
