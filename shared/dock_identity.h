#pragma once
// Which dock this is: the MAC address of its USB Ethernet adapter names the per-dock files.
#include <string>

struct DockIdentityRecord {
    std::string dockName;
    std::string macAddress;
    std::string versionReportPath;
    std::string updateLogPath;
    std::string resetLogPath;
};

extern DockIdentityRecord DockIdentity;

// The per-dock paths are refused beyond this many bytes.
constexpr size_t kMaxDockPathBytes = 511;
