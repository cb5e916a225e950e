/*
 * Finds the dock's Ethernet adapter among the network adapters and derives the shared DockIdentity
 * from its description and MAC address. That identity includes the three per-dock log paths. The
 * first matching adapter wins. Each call stamps the file names with the current local time, to the
 * second, so a later call yields new paths. The paths use RunOptions.logFolder, so ScanOptions
 * must have run first.
 */
#include "app/dock_identity.h"

#include "log/debug_log.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/format.h"
#include "platform/network.h"
#include "platform/text.h"
#include "shared/run_options.h"

#include <vector>

namespace {

const std::string kDockName = "Orvana Thunderbolt 3 Dock";
const std::string kDockAdapter = "Orvana Thunderbolt 3 Dock USB Ethernet";

bool DescribesDock(const std::string& description) {
    // The first kDockName.size() characters of kDockAdapter equal kDockName. So any description
    // that begins with the dock name matches, including the adapter's full name.
    return description.compare(0, kDockName.size(), kDockAdapter, 0, kDockName.size()) == 0 &&
           description.size() >= kDockName.size();
}

} // namespace

bool GetDockIdentity() {
    DebugLog(L"Get MAC");
    std::vector<plat::AdapterInfo> adapters;
    if (!plat::GetAdapters(adapters))
        return false;
    const std::wstring stamp = plat::FormatLocalTime(plat::GetLocalTime(), L"%Y%m%d%H%M%S");

    for (const plat::AdapterInfo& adapter : adapters) {
        if (!DescribesDock(adapter.description)) {
            plat::ConsoleWriteA("\n");
            continue;
        }
        const uint8_t* a = adapter.address;
        // The first six address bytes are printed as upper-case hex pairs joined by dashes, such
        // as "00-1A-2B-3C-4D-5E".
        const std::string mac = FmtA("%02X-%02X-%02X-%02X-%02X-%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
        const std::string name = adapter.description.substr(0, kDockName.size());
        std::string base = name + "_" + mac + "_" + plat::Narrow(stamp);
        // Spaces and dots become dashes, so the dock name's spaces turn into dashes in every file
        // name.
        for (char& ch : base)
            if (ch == ' ' || ch == '.')
                ch = '-';
        const std::string folder = plat::Narrow(RunOptions.logFolder);
        const std::string version = FmtA("%s\\%s_VERSION.log", folder, base);
        const std::string update = FmtA("%s\\%s_UPDATE.log", folder, base);
        const std::string reset = FmtA("%s\\%s_RESET.log", folder, base);
        // If any one of the three paths exceeds kMaxDockPathBytes, the whole identity is refused
        // and DockIdentity keeps its earlier values.
        if (version.size() > kMaxDockPathBytes || update.size() > kMaxDockPathBytes ||
            reset.size() > kMaxDockPathBytes) {
            // A log folder this long cannot hold the per-dock files; refusing beats cutting a path short.
            DebugLog(Fmt(L"Log path too long, dock identity refused: %s", update));
            return false;
        }
        DockIdentity.macAddress = mac;
        DockIdentity.versionReportPath = version;
        DockIdentity.updateLogPath = update;
        DockIdentity.resetLogPath = reset;
        DockIdentity.dockName = name;
        return true;
    }
    return false;
}
