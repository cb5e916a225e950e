// The desktop view of a build without FLTK: no display can be had, so the window can be shown on
// the simulated PC's screen only. The build takes this file instead of window_desktop*.cpp.
#include "platform/posix/window_view.h"

namespace plat::win {

std::unique_ptr<View> MakeDesktopView() {
    return nullptr;
}

} // namespace plat::win
