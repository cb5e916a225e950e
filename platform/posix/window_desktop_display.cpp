// The X display behind the desktop view. Opened here first, so that a missing or refusing display
// makes the view unavailable instead of ending the process inside the toolkit.
#include "platform/posix/window_desktop.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <cstdlib>
#include <string>

namespace plat::win::desktop {

bool OpenDisplay() {
    if (fl_display)
        return true;
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return false;
    Display* display = XOpenDisplay(name);
    if (!display)
        return false;
    // The toolkit owns the connection from here on, for the rest of the process.
    fl_open_display(display);
    return fl_display != nullptr;
}

int DisplayFd() {
    return fl_display ? ConnectionNumber(fl_display) : -1;
}

std::optional<int> DeclaredDpi() {
    if (!fl_display)
        return std::nullopt;
    const char* value = XGetDefault(fl_display, "Xft", "dpi");
    if (!value)
        return std::nullopt;
    char* end = nullptr;
    const double dpi = std::strtod(value, &end);
    if (end == value || dpi < 24 || dpi > 1200)
        return std::nullopt;
    return static_cast<int>(dpi + 0.5);
}

} // namespace plat::win::desktop
