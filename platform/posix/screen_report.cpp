/*
 * Turns a WindowState and a ReportContext into the INI-style screen report, with the sections
 * [Screen], [Window], one [Control.<id>] per control in list order, [Log] and, while a box is up,
 * [MessageBox]. The small helpers give texts, rectangles, colours, fonts and enum values fixed
 * forms, so tests can compare lines exactly. Building the report asks the window's handler for
 * each control's colours, so it calls into the program.
 */
#include "platform/posix/screen_report.h"

#include "platform/format.h"
#include "platform/text.h"
#include "sim/pc/user_script.h"

#include <algorithm>

namespace plat::win {
namespace {

// Texts are escaped by the simulator's screen rules, then wrapped in double quotes.
std::string Quoted(std::wstring_view text) {
    return "\"" + sim::EscapeScreenText(text) + "\"";
}

// Left, top, right, bottom: a rect from (10,20) to (110,45) gives 10,20,110,45.
std::string RectText(const Rect& r) {
    return FmtA("%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
}

// Uppercase hex #RRGGBB; r=255, g=128, b=0 gives #FF8000.
std::string Colour(const Rgb& c) {
    return FmtA("#%02X%02X%02X", c.r, c.g, c.b);
}

const char* KindName(ControlKind kind) {
    switch (kind) {
    case ControlKind::Static:
        return "Static";
    case ControlKind::Button:
        return "Button";
    case ControlKind::Edit:
        return "Edit";
    case ControlKind::Progress:
        return "Progress";
    }
    // A value outside the four kinds still yields a line rather than nothing.
    return "Unknown";
}

// No request reads as default, and a message-font request as message whatever its face; otherwise
// face and cell height are joined by a slash.
std::string FontText(const std::optional<FontRequest>& font) {
    if (!font)
        return "default";
    if (font->messageFont)
        return "message";
    return FmtA("%s/%d", font->face, font->cellHeight);
}

} // namespace

const char* IconName(MessageBoxIcon icon) {
    switch (icon) {
    case MessageBoxIcon::None:
        return "None";
    case MessageBoxIcon::Error:
        return "Error";
    case MessageBoxIcon::Warning:
        return "Warning";
    case MessageBoxIcon::Information:
        return "Information";
    }
    return "None";
}

// Every value other than YesNo is reported as OK.
const char* ButtonsName(MessageBoxButtons buttons) {
    return buttons == MessageBoxButtons::YesNo ? "YesNo" : "OK";
}

const char* AnswerName(MessageBoxAnswer answer) {
    switch (answer) {
    case MessageBoxAnswer::Ok:
        return "OK";
    case MessageBoxAnswer::Yes:
        return "Yes";
    case MessageBoxAnswer::No:
        return "No";
    // None and values outside the enum both read as lowercase none.
    case MessageBoxAnswer::None:
        return "none";
    }
    return "none";
}

std::string ScreenReport(const WindowState& window, const ReportContext& context) {
    std::string out;
    const auto line = [&out](const std::string& text) { out += text + "\n"; };
    line("[Screen]");
    line("Reason=" + context.reason);
    line(FmtA("Dpi=%d", context.dpi));
    line("[Window]");
    line(FmtA("Exists=%d", window.exists ? 1 : 0));
    if (window.exists) {
        line("Title=" + Quoted(window.title));
        line("Rect=" + RectText(window.rect));
        line(FmtA("Visible=%d", window.visible ? 1 : 0));
        std::string ids;
        // Controls 3 and 7 give Controls=3,7; a window with no controls gives an empty value.
        for (const auto& control : window.controls)
            ids += (ids.empty() ? "" : ",") + std::to_string(control.id);
        line("Controls=" + ids);
    }
    // The first Edit control in list order supplies the [Log] text; later Edit controls do not.
    const ControlState* log = nullptr;
    // Control sections follow the list even when Exists=0.
    for (const auto& control : window.controls) {
        line(FmtA("[Control.%d]", control.id));
        line(std::string("Kind=") + KindName(control.kind));
        if (control.kind != ControlKind::Progress)
            line("Text=" + Quoted(control.text));
        line("Rect=" + RectText(control.rect));
        line(FmtA("Enabled=%d", control.enabled ? 1 : 0));
        line(FmtA("Visible=%d", control.visible ? 1 : 0));
        line("Font=" + FontText(control.font));
        if (control.kind == ControlKind::Progress) {
            line(FmtA("Smooth=%d", control.smooth ? 1 : 0));
            line(FmtA("Lower=%d", control.lower));
            line(FmtA("Upper=%d", control.upper));
            line(FmtA("Step=%d", control.step));
            line(FmtA("Position=%d", control.position));
            continue; // a progress bar paints itself without asking for colours
        }
        if (control.kind == ControlKind::Edit) {
            // 1 only when the control's id is listed in context.scrolledDown.
            const bool down = std::find(context.scrolledDown.begin(), context.scrolledDown.end(),
                                        control.id) != context.scrolledDown.end();
            line(FmtA("ScrolledToBottom=%d", down ? 1 : 0));
            if (!log)
                log = &control;
        }
        // Without a handler the colours are a default-constructed ControlColours.
        const ControlColours colours =
            window.handler ? window.handler->OnCtlColor(control.id) : ControlColours{};
        // No Transparent line is written for non-custom colours.
        if (!colours.custom) {
            line("TextColour=default");
            line("Background=default");
            continue;
        }
        // The text colour is optional within custom colours, but the background is always given.
        line("TextColour=" + (colours.setText ? Colour(colours.text) : std::string("default")));
        line("Background=" + Colour(colours.background));
        line(FmtA("Transparent=%d", colours.transparent ? 1 : 0));
    }
    line("[Log]");
    // With no Edit control the log text is empty.
    line("Text=" + Quoted(log ? log->text : std::wstring()));
    if (context.box) {
        line("[MessageBox]");
        line("Caption=" + Quoted(context.box->caption));
        line("Text=" + Quoted(context.box->text));
        line(std::string("Icon=") + IconName(context.box->icon));
        line(std::string("Buttons=") + ButtonsName(context.box->buttons));
    }
    return out;
}

} // namespace plat::win
