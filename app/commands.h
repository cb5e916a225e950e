#pragma once
// The bodies of the console commands; each returns the exit code.
#include "shared/exit_codes.h"

#include <cstdint>

uint16_t CommandServiceCheck();
uint16_t CommandServiceUpdate();
uint16_t CommandVersionReport();
uint16_t CommandUpdate();
uint16_t CommandResetDock();
uint16_t CommandReboot();
uint16_t CommandQuickUpdate();

// The window framework; false when it cannot be started.
bool StartWindowFramework();
// The window mode: its message loop never returns; the process ends from the window's commands.
[[noreturn]] void RunWindowMode();
// The command interpreter's "pause", which waits for a key.
void RunPause();
