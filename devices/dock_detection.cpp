/*
 * Scans the present USB devices for the hub ID that counts as the dock, keeping the matches'
 * revisions, and starts the hub update whenever the other listed ID appears. It then scans the PCI
 * devices for the Titan Ridge controller, writing results into DockVersions and setting the run
 * mode to VersionReport as a side effect. DockCheckDone limits the scan to one pass until cleared.
 */
#include "devices/dock_detection.h"

#include "log/debug_log.h"
#include "platform/devices.h"
#include "platform/format.h"
#include "shared/config.h"
#include "shared/dock_versions.h"
#include "shared/run_options.h"
#include "shared/update_link.h"

#include <string>
#include <vector>

bool DockCheckDone = false;

namespace {

constexpr unsigned kScannedIndices = 255;
constexpr size_t kRevisionTableSize = 20;

} // namespace

uint8_t CheckDockConnection() {
    if (DockCheckDone)
        return 0;
    DockCheckDone = true;
    DebugLog(L"Dock connection checking...");

    bool found = false;
    DockVersions.titanRidgeHost = false;
    std::vector<std::wstring> revisions;
    {
        const plat::DeviceSet usb = plat::DeviceSet::OpenPresent(L"USB");
        // A set that cannot be opened ends the scan; an empty index is passed over, not taken as
        // the end, so all 255 indices are tried.
        for (unsigned index = 0; usb.IsOpen() && index < kScannedIndices; ++index) {
            plat::DeviceInfo device;
            if (!usb.Get(index, device))
                continue;
            const std::wstring& id = device.hardwareId;
            if (id.find(L"VID_2F7A&PID_307F") != std::wstring::npos) {
                found = true;
                if (revisions.size() < kRevisionTableSize)
                    revisions.push_back(id.size() >= 4 ? id.substr(id.size() - 4) : id);
            }
            if (id.find(L"VID_2109&PID_0820") != std::wstring::npos) {
                DebugLog(L"VID_2109&PID_0820 found, update USB_HUB FW first");
                DockVersions.updateRequired[UsbHub1] = true;
                // Runs once for each matching device.
                RunUsbHubUpdate();
            }
        }
    }
    if (!revisions.empty()) {
        DockVersions.currentText[UsbHub1] = revisions[0];
        DockVersions.currentText[UsbHub2] = revisions.size() > 1 ? revisions[1] : std::wstring();
    }

    const plat::DeviceSet pci = plat::DeviceSet::OpenPresent(L"PCI");
    DockVersions.titanRidgeHost = false;
    RunOptions.mode = RunMode::VersionReport;
    for (unsigned index = 0; pci.IsOpen() && index < kScannedIndices; ++index) {
        plat::DeviceInfo device;
        if (!pci.Get(index, device))
            continue;
        if (ReadConfigInt(cfg::ShowPCIDevice) == 1)
            DebugLog(Fmt(L"PCU%u=%s", index, device.hardwareId));
        if (device.hardwareId.find(L"VEN_8086&DEV_15EF") != std::wstring::npos) {
            DockVersions.titanRidgeHost = true;
            DebugLog(L"Titan Ridge found");
            break;
        }
    }
    if (ReadConfigInt(cfg::SimulateNoneTbtHost) == 1)
        DockVersions.titanRidgeHost = false;
    // Only the USB result decides the answer; the Titan Ridge flag never changes it.
    return found ? 0 : 1;
}
