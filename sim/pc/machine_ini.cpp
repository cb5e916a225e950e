/*
 * Shared helpers for the device and adapter code: the decoded text of machine.ini, the lookup of a
 * call's [Faults] entry, and the test for sections such as "Device.1".
 */
#include "sim/pc/machine_ini.h"

#include "platform/profile_text.h"
#include "platform/text.h"
#include "sim/pc/host.h"
#include "sim/pc/sim_pc.h"

namespace plat::sim {

std::wstring MachineText() {
    const auto bytes = host::ReadHostFile(MachineIni());
    // A missing file gives empty text, so every later lookup finds nothing: no faults, no devices,
    // no adapters.
    return bytes ? DecodeProfileBytes(*bytes) : std::wstring();
}

bool FaultRequested(std::wstring_view machineText, std::wstring_view key) {
    const auto value = ProfileLookup(machineText, L"Faults", key);
    // Only "fail", in any letter case, counts; other values such as "veto" do not.
    return value && EqualsNoCase(*value, L"fail");
}

bool SectionOfKind(std::wstring_view sectionName, std::wstring_view prefix) {
    // The name must be strictly longer than the prefix, so a bare "Device." is not a device
    // section.
    return sectionName.size() > prefix.size() && EqualsNoCase(sectionName.substr(0, prefix.size()), prefix);
}

} // namespace plat::sim
