#pragma once
// The bodies of the console commands; each returns the exit code.
#include "shared/exit_codes.h"

#include <cstdint>

// The question asked before an update, by the "/u" command and by the window's Update.
extern const char* const kUpdateWarning;

uint16_t CommandServiceCheck();
uint16_t CommandServiceUpdate();
uint16_t CommandVersionReport();
uint16_t CommandUpdate();
uint16_t CommandResetDock();
uint16_t CommandReboot();
uint16_t CommandQuickUpdate();

// The window framework, through the window mode that the program's start registered; false when it
// cannot be started or no window is registered.
bool StartWindowFramework();
// The window mode: its message loop never returns; the process ends from the window's commands.
[[noreturn]] void RunWindowMode();
// The command interpreter's "pause", which waits for a key.
void RunPause();
