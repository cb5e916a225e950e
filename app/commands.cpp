#include "app/commands.h"

#include "platform/console.h"
#include "platform/process.h"

namespace {

// A command whose body is not built yet must never look like a success to a script.
[[noreturn]] void NotBuiltYet() {
    plat::ConsoleError("not built yet\n");
    plat::ExitProcess(kGeneralFailure);
}

} // namespace

uint16_t CommandServiceCheck() {
    NotBuiltYet();
}
uint16_t CommandServiceUpdate() {
    NotBuiltYet();
}
uint16_t CommandVersionReport() {
    NotBuiltYet();
}
uint16_t CommandUpdate() {
    NotBuiltYet();
}
uint16_t CommandResetDock() {
    NotBuiltYet();
}
uint16_t CommandReboot() {
    NotBuiltYet();
}
uint16_t CommandQuickUpdate() {
    NotBuiltYet();
}

void RunWindowMode() {
    plat::ConsoleError("not built yet\n");
}

void RunPause() {}
