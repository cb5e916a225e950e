#pragma once
// The four readers that ask the dock for its chips' versions. Each returns 0 when it stored a
// version, else its component's failure code.
#include <cstdint>

constexpr uint16_t kAudioFailure = 0x8001;
constexpr uint16_t kMcuPdFailure = 0x8002;
constexpr uint16_t kDpHubFailure = 0x8004;
constexpr uint16_t kUsbHubFailure = 0x8010;
constexpr uint16_t kTbtFailure = 0x8040;

uint16_t ReadTbtVersion();
uint16_t ReadPdMcuVersion();
uint16_t ReadDpHubVersion();
uint16_t ReadAudioVersion();
