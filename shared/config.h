#pragma once
// Every key of the package's config.ini, with its section and default, in one place. Values are
// read at every use, never cached, so that a change of config.ini takes effect at once.
#include <string>

struct ConfigIntKey {
    const wchar_t* section;
    const wchar_t* name;
    int defaultValue;
};

struct ConfigStringKey {
    const wchar_t* section;
    const wchar_t* name;
    const wchar_t* defaultValue;
    size_t maxChars;
};

namespace cfg {

inline constexpr ConfigIntKey SwitchReturnCode{L"configuration", L"SwitchReturnCode", 0};
inline constexpr ConfigIntKey SwitchUpdateReturnCode{L"configuration", L"SwitchUpdateReturnCode", 0};
inline constexpr ConfigIntKey PauseIsRequired{L"configuration", L"PauseIsRequired", 0};
inline constexpr ConfigIntKey ForceUpdate_Audio{L"configuration", L"ForceUpdate_Audio", 0};
inline constexpr ConfigIntKey ForceUpdate_Mcu{L"configuration", L"ForceUpdate_Mcu", 0};
inline constexpr ConfigIntKey ForceUpdate_UsbHub1{L"configuration", L"ForceUpdate_UsbHub1", 0};
inline constexpr ConfigIntKey ForceUpdate_UsbHub2{L"configuration", L"ForceUpdate_UsbHub2", 0};
inline constexpr ConfigIntKey ForceUpdate_Tbt{L"configuration", L"ForceUpdate_Tbt", 0};
inline constexpr ConfigIntKey ForceUpdate_DpHub{L"configuration", L"ForceUpdate_DpHub", 0};
inline constexpr ConfigIntKey ForceUpdate_All{L"configuration", L"ForceUpdate_All", 0};
inline constexpr ConfigIntKey DeleteLog{L"configuration", L"DeleteLog", 0};
inline constexpr ConfigIntKey ShowLog2File{L"Configuration", L"ShowLog2File", 0};
inline constexpr ConfigIntKey ShowPCIDevice{L"Configuration", L"ShowPCIDevice", 0};
inline constexpr ConfigIntKey SimulateNoneTbtHost{L"Configuration", L"SimulateNoneTbtHost", 0};
inline constexpr ConfigIntKey Enable_LP_CTL{L"configuration", L"Enable_LP_CTL", 1};
inline constexpr ConfigIntKey VIA_DEBUG{L"configuration", L"VIA_DEBUG", 0};
inline constexpr ConfigIntKey AllowRollbackVersion{L"configuration", L"AllowRollbackVersion", 0};
inline constexpr ConfigIntKey UpdateWaitTime_Audio{L"configuration", L"UpdateWaitTime_Audio", 15};
inline constexpr ConfigIntKey UpdateWaitTime_UsbHub{L"configuration", L"UpdateWaitTime_UsbHub", 30};
// The least battery charge, in percent, with which an update starts on a PC with a battery; 0 lets
// every update start. Read as text, so that a value that is not a whole number from 0 to 100 is
// told apart from 0 (the integer reader takes "abc" for 0) and the default is kept for it.
inline constexpr ConfigStringKey MinBatteryPercent{L"configuration", L"MinBatteryPercent", L"25", 32};

// Versions are read into buffers of 20 characters, so at most 19 come back.
inline constexpr ConfigStringKey VersionName{L"NewVersion", L"VersionName", L"0", 20};
inline constexpr ConfigStringKey DpHubFWFile{L"NewVersion", L"DpHubFWFile", L"", 260};

} // namespace cfg

int ReadConfigInt(const ConfigIntKey& key);
std::wstring ReadConfigString(const ConfigStringKey& key);
// The package's version of a component: section "NewVersion", key = the component key name.
std::wstring ReadPackageVersion(const wchar_t* componentKey);
