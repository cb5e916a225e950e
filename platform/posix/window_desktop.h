#pragma once
// The desktop view's own pieces, shared by its files: the display connection (kept apart because
// the X headers define names such as None and Window that clash with ours), the fonts, the text
// conversion and the modal message box.
#include "platform/window.h"

#include <FL/Enumerations.H>

#include <optional>
#include <string>

class Fl_Window;

namespace plat::win::desktop {

// Opens the display named by DISPLAY for the toolkit; false when there is none or it refuses us.
bool OpenDisplay();
// The descriptor of the display connection.
int DisplayFd();
// The DPI the desktop declares (the Xft.dpi resource), if it declares one.
std::optional<int> DeclaredDpi();

// The window background, the system's button face.
constexpr Rgb kButtonFace{240, 240, 240};
Fl_Color ToFl(const Rgb& rgb);

// A font as the toolkit takes it.
struct Font {
    Fl_Font face = FL_HELVETICA;
    Fl_Fontsize size = 12;
};
// The message font of a screen of that DPI: a sans face of 9 points.
Font MessageFont(int dpi);
// The requested face (or the nearest installed one) at the largest size whose line fits the
// requested cell height.
Font ResolveFont(const FontRequest& request, int dpi);

// UTF-8 for the toolkit, with the Windows line ends "\r\n" turned into its "\n".
std::string DisplayText(const std::wstring& text);

// Runs a modal message box and returns the answer; the owner, when given, stays inert meanwhile.
MessageBoxAnswer RunMessageBox(const std::string& text, const std::string& caption, MessageBoxIcon icon,
                               MessageBoxButtons buttons, const Fl_Window* owner, int dpi);

} // namespace plat::win::desktop
