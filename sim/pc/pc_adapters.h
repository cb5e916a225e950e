#pragma once
// The simulated PC's network adapters: the [Adapter.N] sections of machine.ini (see machine_ini.h),
// as the Linux platform layer and the adapter-list stand-in under Wine both report them. Fault of
// [Faults]: GetAdapters=fail.
#include <cstdint>
#include <string>
#include <vector>

namespace plat::sim {

struct PcAdapter {
    std::wstring description;
    uint8_t address[6] = {};
    unsigned addressLength = 0; // 0: the address could not be read
};

// In machine.ini's order. False when the list cannot be read (its fault).
bool ListAdapters(std::vector<PcAdapter>& adapters);

} // namespace plat::sim
