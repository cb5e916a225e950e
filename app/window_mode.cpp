/*
 * Holds the one registered WindowModeLink; registering copies the link over the old one, and
 * before any registration every pointer is null.
 */
#include "app/window_mode.h"

namespace {
WindowModeLink g_windowMode;
}

void RegisterWindowMode(const WindowModeLink& link) {
    g_windowMode = link;
}

const WindowModeLink& RegisteredWindowMode() {
    return g_windowMode;
}
