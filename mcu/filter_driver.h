#pragma once
// The filter driver on the dock's hubs, which the hub ISP tools work through.

// The answers of the hub speed check: its exit code in \MCU2, "Return Code" of ReturnCode.txt in \MCU3.
enum HubSpeedCode : int {
    kHubSpeedCheckFailed = 1,
    kHubSpeedU2FilterWorks = 2,
    kHubSpeedU3FilterWorks = 3,
    kHubSpeedHubFirmwareFirst = 5,
};

// Hub speed code 2 has been seen in this process.
extern bool U2FilterConfirmed;
// InstallFilterDriverU3 has finished its passes in this process.
extern bool U3FilterInstallDone;

bool CheckU2FilterDriverReady();
bool InstallFilterDriverU2();
bool InstallFilterDriverU3();
// hub 2 reloads through \MCU2\ReloadHub, any other value through \MCU3\ReloadHub.
void ReLoadVIADriver(int hub);
