/*
 * Works out the main window's outer size, control rectangles and font heights from a DPI scale
 * alone, with no window calls. ScaleForDpi gives the scale and LayoutForScale turns it into the
 * outer size. LayoutControls places the controls top to bottom inside that size: the four buttons
 * share one row, and the log box takes whatever height is left between the info caption and the
 * progress bar.
 */
#include "ui/window_layout.h"

namespace {

// Single-precision products, cut toward zero, as the sizes have always been computed.
int Trunc(float value) {
    return static_cast<int>(value);
}

} // namespace

float ScaleForDpi(int dpi) {
    static const struct {
        int dpi;
        float scale;
    } kSteps[] = {{96, 1.0f},   {120, 1.25f}, {144, 1.5f}, {168, 1.75f}, {192, 2.0f},
                  {216, 2.25f}, {240, 2.5f},  {288, 3.0f}, {336, 3.5f}};
    for (const auto& step : kSteps)
        if (step.dpi == dpi)
            return step.scale;
    // A non-positive DPI gets 1.0. Any other DPI outside the table gets dpi / 96; for example, 110
    // gives about 1.146.
    return dpi > 0 ? static_cast<float>(dpi) / 96.0f : 1.0f;
}

MainWindowLayout LayoutControls(float s, int width, int height) {
    MainWindowLayout l;
    l.width = width;
    l.height = height;
    // At s = 1 and 700 x 600: right edge 675; notice caption 12–45, notice text 65–137, buttons
    // 187–218 (Check 10–110, Update 120–220, Exit 465–565, About 575–675), info 230–257, log
    // 267–514, bar 526–550.
    const int right = Trunc(static_cast<float>(width) - 25.0f * s);

    l.TextNoticeRect = {12, 12, right, Trunc(12.0f + 28.0f * s + 5.0f)};
    const int textTop = l.TextNoticeRect.bottom + 20;
    l.TextRect = {20, textTop, right, Trunc(static_cast<float>(textTop) + 22.4f * s * 3.0f + 5.0f)};

    const int buttonTop = Trunc(static_cast<float>(l.TextRect.bottom) + 50.0f * s);
    const int buttonBottom = Trunc(static_cast<float>(buttonTop) + 15.0f + 16.0f * s);
    const auto button = [&](int left, int rightEdge) {
        return LayoutRect{left, buttonTop, rightEdge, buttonBottom};
    };
    l.CheckRect = button(10, Trunc(10.0f + 100.0f * s));
    const int updateLeft = l.CheckRect.right + 10;
    l.UpdateRect = button(updateLeft, Trunc(static_cast<float>(updateLeft) + 100.0f * s));
    l.AboutRect = button(Trunc(static_cast<float>(right) - 100.0f * s), right);
    const int cancelRight = l.AboutRect.left - 10;
    l.CancelRect = button(Trunc(static_cast<float>(cancelRight) - 100.0f * s), cancelRight);

    const int infoTop = l.CheckRect.bottom + 12;
    l.TextInfoRect = {10, infoTop, right, Trunc(static_cast<float>(infoTop) + 22.4f * s + 5.0f)};
    const int progressBottom = Trunc(static_cast<float>(height) - 50.0f * s);
    l.ProgressRect = {10, Trunc(static_cast<float>(progressBottom) - 12.0f * s * 2.0f), right,
                      progressBottom};
    l.MessageRect = {10, l.TextInfoRect.bottom + 10, right, l.ProgressRect.top - 12};
    return l;
}

MainWindowLayout LayoutForScale(float s) {
    return LayoutControls(s, Trunc(700.0f * s), Trunc(600.0f * s));
}

MainWindowFonts FontsForScale(float s) {
    // At s = 1 the heights are 28, 22 and 22, since 22.4 is cut toward zero.
    return {Trunc(28.0f * s), Trunc(22.4f * s), Trunc(22.4f * s)};
}
