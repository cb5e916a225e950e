#pragma once
// What a person would see on the simulated PC's screen, as an INI-style text for tests to read.
#include "platform/posix/window_view.h"

#include <optional>
#include <string>
#include <vector>

namespace plat::win {

struct ShownBox {
    std::wstring caption;
    std::wstring text;
    MessageBoxIcon icon = MessageBoxIcon::None;
    MessageBoxButtons buttons = MessageBoxButtons::Ok;
};

struct ReportContext {
    std::string reason; // snapshot, box, exit
    int dpi = 96;
    std::optional<ShownBox> box; // the message box that is up
    std::vector<int>
        scrolledDown; // controls whose last line was brought into view since their text last changed
};

// The whole report; the window's handler is asked for each control's colours.
std::string ScreenReport(const WindowState& window, const ReportContext& context);

const char* IconName(MessageBoxIcon icon);
const char* ButtonsName(MessageBoxButtons buttons);
const char* AnswerName(MessageBoxAnswer answer);

} // namespace plat::win
