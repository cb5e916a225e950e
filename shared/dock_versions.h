#pragma once
// The versions read from the dock, the versions the package declares, and the update plan.
#include <array>
#include <string>

// The component keys, named as in config.ini section "NewVersion".
enum Component : int { UsbHub1, UsbHub2, Mcu, Pd1, Pd2, DpHub, Tbt, Audio, kComponentCount };

const wchar_t* ComponentKey(Component component);

struct DockVersionsRecord {
    std::array<std::wstring, kComponentCount> currentText;
    std::array<std::wstring, kComponentCount> packageText;
    std::array<bool, kComponentCount> updateRequired{}; // never set for Pd2
    int requiredCount = 0;
    std::wstring packageVersionName;
    std::wstring tbtDeviceId;
    bool titanRidgeHost = false;
    bool tbtNvmReadFailed = false;
    bool pdLongFormat = false;
    bool dchDriver = false;
    bool versionsRead = false;
};

extern DockVersionsRecord DockVersions;
