#pragma once
// The Windows power manager: its device database, the power-scheme settings, the battery, and
// requests that keep the PC awake.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

struct PowerDevice {
    std::wstring name;
    std::wstring hardwareId;
};

// The devices that are present and support D0 and wake from S0, in the power manager's order.
// False when the device database cannot be opened.
bool EnumPowerDevices(std::vector<PowerDevice>& devices);

// The active power scheme's GUID; false when it cannot be read.
bool GetActivePowerScheme(std::wstring& schemeGuid);
bool ReadPowerValue(const std::wstring& scheme, const std::wstring& subgroup, const std::wstring& setting,
                    bool ac, uint32_t& value);
bool WritePowerValue(const std::wstring& scheme, const std::wstring& subgroup, const std::wstring& setting,
                     bool ac, uint32_t value);
// Makes the scheme active with its settings as written: written values take effect only then.
bool ApplyPowerScheme(const std::wstring& scheme);

struct BatteryState {
    enum class Kind { None, Present, Unknown };
    Kind kind = Kind::Unknown; // None: the PC has no battery; Unknown: its state cannot be read
    int percent = 0;           // the charge left, 0 to 100, when Present
    bool onMains = false;      // the PC runs on mains power (as far as it knows)
};
BatteryState ReadBatteryState();

// Keeps the PC from going to sleep on its own while held (a "system required" request of the power
// manager, with a reason that the power manager lists; where the system has no such requests, the
// thread's execution state). A killed process holds nothing: the request ends with it.
class KeepAwake {
  public:
    KeepAwake();
    ~KeepAwake();
    KeepAwake(const KeepAwake&) = delete;
    KeepAwake& operator=(const KeepAwake&) = delete;

    // False when the power manager refused; then nothing is held.
    bool Hold(const std::wstring& reason);
    void Release();
    bool Held() const { return handle_ != nullptr; }

    // What the backend keeps of a held request.
    struct Handle;

  private:
    std::unique_ptr<Handle> handle_;
};

} // namespace plat
