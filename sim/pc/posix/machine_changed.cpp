#include "sim/pc/state_file.h"

namespace plat::sim {

// The Linux platform layer reads machine.ini itself at every call: nothing to bring in line.
void MachineChanged(std::wstring_view) {}

} // namespace plat::sim
