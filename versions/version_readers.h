#pragma once
// The four readers that ask the dock for its chips' versions. Each returns 0 when it stored a
// version, else its component's failure code.
#include <cstdint>
#include <string>

constexpr uint16_t kAudioFailure = 0x8001;
constexpr uint16_t kMcuPdFailure = 0x8002;
constexpr uint16_t kDpHubFailure = 0x8004;
constexpr uint16_t kUsbHubFailure = 0x8010;
constexpr uint16_t kTbtFailure = 0x8040;

uint16_t ReadTbtVersion();

// The Thunderbolt tools' folder by the driver model in DockVersions.dchDriver ("DCH driver found"
// is logged for the DCH one), made the current directory; a fresh EnumUpdatableDevices.log is
// asked for there. Returns the folder and the tool's result.
struct TbtEnumeration {
    std::wstring folder;
    uint16_t result;
};
TbtEnumeration EnumerateTbtDevices();
uint16_t ReadPdMcuVersion();
uint16_t ReadDpHubVersion();
uint16_t ReadAudioVersion();
