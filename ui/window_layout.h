#pragma once
// Where the main window's controls sit and how big its fonts are, as pure arithmetic of the DPI
// scale: the window is laid out once, at creation, and never resized.
#include <cstdint>

struct LayoutRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const LayoutRect&) const = default;
};

struct MainWindowLayout {
    int width = 0;
    int height = 0;
    LayoutRect TextNoticeRect; // caption "Before continuing, ensure the following:"
    LayoutRect TextRect;       // the blue notice lines
    LayoutRect CheckRect;
    LayoutRect UpdateRect;
    LayoutRect AboutRect;
    LayoutRect CancelRect; // the Exit button
    LayoutRect TextInfoRect;
    LayoutRect ProgressRect;
    LayoutRect MessageRect; // the log box
};

struct MainWindowFonts {
    int captionHeight = 0; // cell heights of the "Segoe UI" fonts
    int textHeight = 0;
    int infoHeight = 0;
};

// The scale for a horizontal logical DPI. The DPIs of the scaling steps Windows offers map to
// their steps; any other DPI gets dpi / 96, since a zero scale would make every size zero.
float ScaleForDpi(int dpi);

// The outer size trunc(700 s) x trunc(600 s) and every control's rectangle in it.
MainWindowLayout LayoutForScale(float scale);
// The same rectangles for a given outer size.
MainWindowLayout LayoutControls(float scale, int width, int height);
MainWindowFonts FontsForScale(float scale);
