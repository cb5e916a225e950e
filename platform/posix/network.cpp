/*
 * Copies the simulated PC's adapter list into the platform's form, narrowing each description to
 * 8-bit text.
 */
#include "platform/network.h"

#include "platform/text.h"
#include "sim/pc/pc_adapters.h"

namespace plat {

// The simulated PC's adapters (sim/pc/pc_adapters.h).
bool GetAdapters(std::vector<AdapterInfo>& adapters) {
    // Cleared first, so that a failed read leaves the list empty.
    adapters.clear();
    std::vector<sim::PcAdapter> listed;
    if (!sim::ListAdapters(listed))
        return false;
    for (const auto& a : listed) {
        AdapterInfo adapter;
        adapter.description = Narrow(a.description);
        adapter.addressLength = a.addressLength;
        for (unsigned i = 0; i < a.addressLength; ++i)
            adapter.address[i] = a.address[i];
        adapters.push_back(std::move(adapter));
    }
    return true;
}

} // namespace plat
