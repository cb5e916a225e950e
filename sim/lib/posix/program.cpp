#include "sim/lib/program.h"

#include "platform/process.h"

#include <cstdlib>
#include <string_view>

namespace zsim {

// The Linux platform layer journals the exit code and hands all 32 bits to a parent of ours.
void EndProgram(uint32_t code) {
    plat::ExitProcess(code);
}

// The platform layer tells its children the start's window request through the environment.
bool WindowShown() {
    const char* window = std::getenv("ZENTOR_SIM_WINDOW");
    return window && std::string_view(window) == "shown";
}

} // namespace zsim
