#pragma once
// The one main window of the process as the Win32 backend keeps it: its handle, the handler that
// receives its messages, its controls by id and the fonts they were given.
#include "platform/win32/gdi_object.h"
#include "platform/window.h"

#include <windows.h>

#include <vector>

namespace plat::win {

struct ControlEntry {
    int id = 0;
    ControlKind kind = ControlKind::Static;
    HWND hwnd = nullptr;
};

struct MainWindowState {
    HWND hwnd = nullptr;
    WindowHandler* handler = nullptr;
    std::vector<ControlEntry> controls;
    // Fonts stay alive as long as the controls that draw with them, which is the whole process.
    std::vector<Font> fonts;
};

MainWindowState& MainWindow();
// The control's window, or nullptr when no control has that id.
HWND ControlWindow(int id);
// The first progress bar, or nullptr.
HWND ProgressWindow();

} // namespace plat::win
