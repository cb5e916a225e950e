// Modal message boxes.
#include "platform/window.h"

#include "platform/win32/window_state.h"

#include <windows.h>

namespace plat {

MessageBoxAnswer ShowMessageBox(const std::wstring& text, const std::wstring& caption, MessageBoxIcon icon,
                                MessageBoxButtons buttons, bool owned) {
    // Any buttons value other than YesNo gives a single OK button.
    UINT type = buttons == MessageBoxButtons::YesNo ? MB_YESNO : MB_OK;
    switch (icon) {
    case MessageBoxIcon::Error:
        type |= MB_ICONERROR;
        break;
    case MessageBoxIcon::Warning:
        type |= MB_ICONWARNING;
        break;
    case MessageBoxIcon::Information:
        type |= MB_ICONINFORMATION;
        break;
    case MessageBoxIcon::None:
        break;
    }
    // With owned set, the box belongs to the main window and blocks input to it; otherwise it has
    // no owner.
    const HWND owner = owned ? win::MainWindow().hwnd : nullptr;
    switch (::MessageBoxW(owner, text.c_str(), caption.c_str(), type)) {
    case IDOK:
        return MessageBoxAnswer::Ok;
    case IDYES:
        return MessageBoxAnswer::Yes;
    case IDNO:
        return MessageBoxAnswer::No;
    // Any other result, including 0 when MessageBoxW fails, becomes None.
    default:
        return MessageBoxAnswer::None;
    }
}

} // namespace plat
