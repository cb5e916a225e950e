#pragma once
// The entry routine starts the window mode through this registration: the window lies above the
// commands and cannot be named from here, so the program's start registers it before _tmain runs.
struct WindowModeLink {
    // Starts the window framework; false when it cannot be had.
    bool (*startFramework)() = nullptr;
    // Opens the window and runs its message loop; never returns.
    void (*run)() = nullptr;
    // The window's close command: puts back what the run changed and ends the process with 0.
    void (*close)() = nullptr;
};

void RegisterWindowMode(const WindowModeLink& link);
const WindowModeLink& RegisteredWindowMode();
