/*
 * Keeps one window pointer; every forwarder checks it for null, so calls before registration, or
 * after SetWindowLink(nullptr), do nothing.
 */
#include "log/window_link.h"

#include "shared/run_options.h"

namespace {
WindowLink* g_window = nullptr;
}

void SetWindowLink(WindowLink* window) {
    g_window = window;
}

WindowLink* GetWindowLink() {
    return g_window;
}

void SetProgress(int position) {
    if (g_window)
        g_window->SetProgress(position);
}

void SetProgressInWindow(int position) {
    if (RunOptions.gui)
        SetProgress(position);
}

void AppendWindowLine(const std::wstring& line) {
    if (g_window)
        g_window->AppendLine(line);
}
