// The power manager of the simulated PC (machine.ini; see sim/pc/power_manager.h): its device
// database, the scheme's settings as written and in effect, the battery. A power request is the
// process's own, as on Windows, where it ends with the process: it is journalled when set and
// cleared, keeps the simulated PC from going to sleep on its own (pc_sleep.h), and its calls fail
// with machine.ini [Faults] PowerCreateRequest=fail or PowerSetRequest=fail.
#include "platform/power.h"

#include "platform/format.h"
#include "platform/posix/pc_sleep.h"
#include "sim/pc/machine_ini.h"
#include "sim/pc/power_manager.h"
#include "sim/pc/sim_pc.h"

namespace plat {

bool EnumPowerDevices(std::vector<PowerDevice>& devices) {
    devices.clear();
    std::vector<sim::PowerDeviceEntry> entries;
    if (!sim::ListPowerDevices(entries))
        return false;
    for (auto& entry : entries)
        devices.push_back({std::move(entry.name), std::move(entry.hardwareId)});
    return true;
}

bool GetActivePowerScheme(std::wstring& schemeGuid) {
    return sim::ReadActiveScheme(schemeGuid);
}

bool ReadPowerValue(const std::wstring&, const std::wstring& subgroup, const std::wstring& setting, bool ac,
                    uint32_t& value) {
    return sim::ReadSchemeValue(subgroup, setting, ac, value);
}

bool WritePowerValue(const std::wstring& scheme, const std::wstring& subgroup, const std::wstring& setting,
                     bool ac, uint32_t value) {
    return sim::WriteSchemeValue(scheme, subgroup, setting, ac, value);
}

bool ApplyPowerScheme(const std::wstring& scheme) {
    return sim::ApplyScheme(scheme);
}

BatteryState ReadBatteryState() {
    const std::wstring machine = sim::MachineText();
    const sim::BatteryReading reading = sim::ReadBattery(machine);
    BatteryState state;
    state.onMains = reading.mains;
    switch (reading.kind) {
    case sim::BatteryReading::Kind::None:
        state.kind = BatteryState::Kind::None;
        break;
    case sim::BatteryReading::Kind::Present:
        state.kind = BatteryState::Kind::Present;
        state.percent = reading.charge;
        break;
    case sim::BatteryReading::Kind::Unreadable:
        state.kind = BatteryState::Kind::Unknown;
        break;
    }
    return state;
}

struct KeepAwake::Handle {
    std::wstring reason;
};

KeepAwake::KeepAwake() = default;

KeepAwake::~KeepAwake() {
    Release();
}

bool KeepAwake::Hold(const std::wstring& reason) {
    Release();
    const std::wstring machine = sim::MachineText();
    if (sim::FaultRequested(machine, L"PowerCreateRequest") ||
        sim::FaultRequested(machine, L"PowerSetRequest"))
        return false;
    handle_ = std::make_unique<Handle>(Handle{reason});
    NoteKeepAwake(reason, true);
    sim::Journal(FmtA("power request set: system required (%s)", reason));
    return true;
}

void KeepAwake::Release() {
    if (!handle_)
        return;
    const std::wstring reason = handle_->reason;
    handle_.reset();
    NoteKeepAwake(reason, false);
    sim::Journal(FmtA("power request cleared: system required (%s)", reason));
}

} // namespace plat
