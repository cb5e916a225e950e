#pragma once
// The PC's network adapters.
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct AdapterInfo {
    std::string description; // 8-bit text, as the platform reports it
    uint8_t address[8] = {};
    unsigned addressLength = 0;
};

// False when the list cannot be read.
bool GetAdapters(std::vector<AdapterInfo>& adapters);

} // namespace plat
