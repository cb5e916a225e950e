#include "ui/window_mode.h"

#include "app/window_mode.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "shared/run_options.h"
#include "ui/main_window.h"

namespace {

bool StartFramework() {
    return plat::StartWindowFramework();
}

// Opens the window with its notice and opening lines, then takes and dispatches messages for ever:
// the process ends only from the window's Exit, Escape or close command.
void RunMainWindow() {
    RunOptions.silent = false; // the window never runs silent
    theMainWnd.InitWindow(L"Orvana Thunderbolt 3 Dock Varo_Vantra Dock firmware update", true);
    theMainWnd.SetRange(0, 100, 1);
    theMainWnd.SetProgress(0);
    theMainWnd.SetNoticeText(
        L"1. Your computer battery life if over 25%%. \r\n2. Do not unplug the dock during "
        L"update. \r\n3. Do not put your computer into sleep or hibernate mode during update.");
    theMainWnd.ReadOwnVersions();
    theMainWnd.AppendLine(Fmt(L"Orvana Thunderbolt 3 dock FW utility V%s", theMainWnd.ToolVersion()));
    theMainWnd.AppendLine(Fmt(L"Firmware package version: %s", theMainWnd.ProductVersion()));
    theMainWnd.AppendLine(std::wstring(67, L'='));
    const plat::LocalTime now = plat::GetLocalTime();
    theMainWnd.AppendLine(plat::FormatLocalTime(now, L"Date: %Y/%m/%d"));
    theMainWnd.AppendLine(plat::FormatLocalTime(now, L"Time: %H:%M:%S"));
    RunOptions.gui = true;
    // Not even the quit message ends this loop. It waits instead of polling; Escape is not looked
    // for here, so it does nothing while the window is idle.
    for (;;) {
        plat::WaitWindowMessage();
        plat::PumpWindowMessage();
    }
}

} // namespace

void RegisterMainWindowMode() {
    RegisterWindowMode({StartFramework, RunMainWindow, [] { theMainWnd.OnClose(); }});
}
