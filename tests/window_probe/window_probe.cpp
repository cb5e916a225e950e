// A small program over the window service, for the tests of the simulated screen: a window with
// a text, three buttons, a log box and a progress bar.
//   Work: disables Work and Ask, writes three lines a PC second apart, then brings the buttons
//         back with a one-shot timer, as the updater's window does.
//   Ask:  a Yes/No message box; the answer goes to the log.
//   Exit: ends with 20 and the PC milliseconds since the start on the console; the close
//         command ends with 0; Escape ends with 20 while lines are written.
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/format.h"
#include "platform/process.h"
#include "platform/window.h"

#include <string>

namespace {

constexpr int kText = 1;
constexpr int kLog = 14;
constexpr int kProgress = 20;
constexpr int kExit = 100;
constexpr int kWork = 101;
constexpr int kAsk = 102;
constexpr int kButtonsTimer = 2;

uint32_t startTick = 0;
std::wstring logText;

[[noreturn]] void End(uint16_t code) {
    plat::ConsoleWriteA(FmtA("ran %u PC ms\n", plat::GetTickCount() - startTick));
    plat::ExitProcess(code);
}

void Pump() {
    plat::WindowMessage message;
    while (plat::PeekWindowMessage(message)) {
        if (message.kind == plat::WindowMessage::Kind::Char && message.code == 27)
            End(20);
        if (!plat::PumpWindowMessage())
            return;
    }
}

void Append(const std::wstring& line) {
    logText += line + L"\r\n";
    plat::SetControlText(kLog, logText);
    plat::ScrollToBottom(kLog);
    Pump();
}

class Probe : public plat::WindowHandler {
  public:
    void OnCommand(int id) override {
        if (id == kExit)
            End(20);
        if (id == kAsk) {
            const auto answer =
                plat::ShowMessageBox(L"Go on?", L"Probe question", plat::MessageBoxIcon::Warning,
                                     plat::MessageBoxButtons::YesNo, true);
            Append(answer == plat::MessageBoxAnswer::Yes  ? L"answer Yes"
                   : answer == plat::MessageBoxAnswer::No ? L"answer No"
                                                          : L"answer none");
            return;
        }
        if (id == kWork) {
            plat::EnableControl(kWork, false);
            plat::EnableControl(kAsk, false);
            Append(L"work started");
            for (int step = 1; step <= 3; ++step) {
                plat::SleepMs(1000);
                plat::SetProgressPosition(step * 33);
                Append(Fmt(L"step %d", step));
            }
            plat::SetWindowTimer(kButtonsTimer, 500);
        }
    }
    void OnClose() override { End(0); }
    void OnTimer(int id) override {
        if (id != kButtonsTimer)
            return;
        plat::KillWindowTimer(kButtonsTimer);
        plat::EnableControl(kWork, true);
        plat::EnableControl(kAsk, true);
        Append(L"buttons back");
    }
    plat::ControlColours OnCtlColor(int id) override {
        plat::ControlColours colours;
        if (id == kText) {
            colours.custom = true;
            colours.setText = true;
            colours.text = plat::Rgb{0, 0, 255};
            colours.transparent = true;
            colours.background = plat::Rgb{240, 240, 240};
        }
        return colours;
    }
};

// Lives as long as the process, as the window's handler must.
Probe probe;

int ProbeMain(int, wchar_t**) {
    startTick = plat::GetTickCount();
    if (!plat::StartWindowFramework()) {
        plat::ConsoleWriteA("no screen\n");
        return 1;
    }
    if (!plat::CreateMainWindow(L"Window probe", 400, 300, probe))
        return 2;
    plat::CreateControl(kText, plat::ControlKind::Static);
    plat::CreateControl(kExit, plat::ControlKind::Button);
    plat::CreateControl(kWork, plat::ControlKind::Button);
    plat::CreateControl(kAsk, plat::ControlKind::Button);
    plat::CreateControl(kLog, plat::ControlKind::Edit);
    plat::CreateControl(kProgress, plat::ControlKind::Progress, true);
    plat::SetControlText(kText, L"Probe");
    plat::SetControlText(kExit, L" Exit ");
    plat::SetControlText(kWork, L" Work ");
    plat::SetControlText(kAsk, L" Ask ");
    plat::SetControlFont(kText, plat::FontRequest{false, L"Segoe UI", 22});
    for (int id : {kExit, kWork, kAsk, kLog})
        plat::SetControlFont(id, plat::FontRequest{true, L"", 0});
    plat::MoveControl(kText, plat::Rect{10, 10, 200, 30});
    plat::MoveControl(kLog, plat::Rect{10, 40, 380, 200});
    plat::MoveControl(kProgress, plat::Rect{10, 210, 380, 225});
    plat::MoveControl(kExit, plat::Rect{10, 240, 90, 265});
    plat::MoveControl(kWork, plat::Rect{100, 240, 180, 265});
    plat::MoveControl(kAsk, plat::Rect{190, 240, 270, 265});
    plat::CenterMainWindow();
    plat::ShowMainWindow();
    Append(plat::ScreenDpi() == 96 ? L"ready" : Fmt(L"ready at %d DPI", plat::ScreenDpi()));
    // The message loop: Escape is only looked for while lines are written.
    for (;;) {
        while (plat::PumpWindowMessage()) {
        }
        plat::WaitWindowMessage();
    }
}

} // namespace

int main(int argc, char** argv) {
    return plat::RunWideMain(argc, argv, ProbeMain);
}
