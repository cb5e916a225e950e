/*
 * Decides which dock components need a firmware update and leaves the plan in DockVersions.
 * ReadVersion runs the four chip readers, loads each package version, clears and recomputes the
 * update flags by comparing leading digits, then lets config.ini force keys add flags and counts
 * them. Tbt and Pd1 take part only with the Titan Ridge host: the clearing loop, the comparison,
 * the forcing and the count all skip them without it.
 */
#include "versions/version_check.h"

#include "log/debug_log.h"
#include "log/window_link.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/format.h"
#include "shared/config.h"
#include "shared/dock_versions.h"
#include "shared/program_paths.h"
#include "shared/run_options.h"
#include "versions/force_keys.h"
#include "versions/version_forms.h"
#include "versions/version_readers.h"

namespace {

// Leading characters compared per component; e.g. a Tbt text such as 43.10 is compared over its 5
// characters, and PD uses 10 in its long format, else 7.
int CharsCompared(Component component) {
    switch (component) {
    case DpHub:
    case Audio:
        return 8;
    case Tbt:
        return 5;
    case Pd1:
        return DockVersions.pdLongFormat ? 10 : 7;
    default:
        return 4;
    }
}

constexpr Component kCompared[] = {UsbHub1, UsbHub2, Mcu, DpHub, Tbt, Pd1, Audio};
constexpr Component kFlagged[] = {UsbHub1, UsbHub2, Mcu, Pd1, DpHub, Tbt, Audio};
// Package texts are loaded for Pd2 too, though Pd2 is neither compared nor flagged here.
constexpr Component kPackageKeys[] = {UsbHub1, UsbHub2, Mcu, Pd1, Pd2, DpHub, Tbt, Audio};

bool ForTitanRidgeOnly(Component component) {
    return component == Tbt || component == Pd1;
}

// Individual keys act first, in this order, and a forced Tbt is ignored without the Titan Ridge
// host; ForceUpdate_All then flags every entry of kFlagged the host allows. Forcing only adds
// flags, so it can set Tbt again after a failed NVM read cleared it.
void ApplyForceKeys() {
    for (Component c : {Mcu, UsbHub1, UsbHub2, Tbt, DpHub, Audio}) {
        const ForceKey& force = ForceKeyOf(c);
        if (ReadConfigInt(force.key) != 1)
            continue;
        if (force.component == Tbt && !DockVersions.titanRidgeHost)
            continue;
        DockVersions.updateRequired[force.component] = true;
        DebugLog(force.line);
    }
    if (ReadConfigInt(cfg::ForceUpdate_All) == 1) {
        for (Component c : kFlagged)
            if (!ForTitanRidgeOnly(c) || DockVersions.titanRidgeHost)
                DockVersions.updateRequired[c] = true;
        DebugLog(L"Force update all firmwares!!!");
    }
}

// Tbt and Pd1 count only with the Titan Ridge controller.
int CountRequiredUpdates() {
    int count = 0;
    for (Component c : kFlagged)
        if (DockVersions.updateRequired[c] && (!ForTitanRidgeOnly(c) || DockVersions.titanRidgeHost))
            ++count;
    return count;
}

} // namespace

// Logs the inputs, then applies the shared rule, with any non-zero AllowRollbackVersion allowing
// rollback.
bool CompareVersionIfUpdateRequird(int n, std::wstring current, std::wstring package) {
    DebugLog(
        Fmt(L"CompareVersionIfUpdateRequird, n=%d, CurrentVersion=%s,NewVersion=%s", n, current, package));
    return VersionNeedsUpdate(n, current, package, ReadConfigInt(cfg::AllowRollbackVersion) != 0);
}

uint16_t ReadVersion() {
    const int64_t start = plat::LocalSeconds();
    const std::wstring dashes(84, L'-');
    DebugLog(dashes);
    DebugLog(L"|   ReadVersion()                                                                   |");
    DebugLog(plat::FormatLocalTime(
        plat::GetLocalTime(),
        L"|   start at %Y/%m/%d, %H:%M:%S                                                 | "));
    DebugLog(dashes);
    DockVersions.versionsRead = true;
    ShowAndLog(L"Reading version from chip...\n");
    DockVersions.packageVersionName = ReadConfigString(cfg::VersionName);
    DebugLog(L"New Version=" + DockVersions.packageVersionName);

    SetProgressInWindow(20);
    // The readers run in this order while the progress moves from 20 to 90; their results are ORed
    // into readStatus, which does not change the plan.
    uint16_t readStatus = ReadTbtVersion();
    SetProgressInWindow(40);
    readStatus |= ReadPdMcuVersion();
    SetProgressInWindow(60);
    readStatus |= ReadDpHubVersion();
    SetProgressInWindow(80);
    readStatus |= ReadAudioVersion();
    SetProgressInWindow(90);
    // The result only says whether to update; this line tells a service engineer which reader failed.
    DebugLog(Fmt(L"Read status=0x%04X", readStatus));

    for (Component c : kPackageKeys)
        DockVersions.packageText[c] = ReadPackageVersion(ComponentKey(c));
    plat::SetCurrentDir(ProgramPaths.programFolder);

    // Flags are cleared before comparing so flags from an earlier run do not carry over; without
    // the Titan Ridge host Tbt and Pd1 keep theirs.
    for (Component c : kFlagged)
        if (!ForTitanRidgeOnly(c) || DockVersions.titanRidgeHost)
            DockVersions.updateRequired[c] = false;
    DebugLog(L"before compare each component update required");
    for (Component c : kCompared) {
        if (ForTitanRidgeOnly(c) && !DockVersions.titanRidgeHost)
            continue;
        // Example: MCU current 1.20 and package 1.21 with n=4 give 120 and 121, so without
        // rollback the MCU is flagged.
        if (CompareVersionIfUpdateRequird(CharsCompared(c), DockVersions.currentText[c],
                                          DockVersions.packageText[c]))
            DockVersions.updateRequired[c] = true;
    }
    DebugLog(L"---------------------------------------------------\n");

    const struct {
        Component component;
        const wchar_t* line;
    } kRequiredLines[] = {
        {UsbHub1, L"Usb Hub1 firmware update is required!"},
        {UsbHub2, L"Usb Hub2 firmware update is required!"},
        {Mcu, L"MCU firmware update is required!"},
        {Pd1, L"PD firmware update is required!"},
        {DpHub, L"DP hub firmware update is required!"},
        {Audio, L"Audio firmware update is required!"},
    };
    for (const auto& required : kRequiredLines)
        if (DockVersions.updateRequired[required.component])
            DebugLog(required.line);
    // A failed NVM read clears the Tbt flag the comparison may have set.
    if (DockVersions.tbtNvmReadFailed) {
        DockVersions.updateRequired[Tbt] = false;
        DebugLog(L"TBT NVM update Skip because NVM read fail!");
    } else if (DockVersions.updateRequired[Tbt]) {
        DebugLog(L"TBT NVM update is required!");
    }

    DebugLog(L"before check force update setting");
    ApplyForceKeys();

    // The count follows the same Titan Ridge rule as the flags; any count above 0 makes the result
    // 1.
    DockVersions.requiredCount = CountRequiredUpdates();
    if (DockVersions.requiredCount == 0)
        DebugLog(L"no firmware update required.");
    plat::SetCurrentDir(ProgramPaths.programFolder);
    DebugLog(L"read firmware completed!\n");
    uint16_t result = 0;
    if (DockVersions.requiredCount > 0) {
        DebugLog(L"Update required.");
        result = 1;
    } else {
        DebugLog(L"Update is not required.");
    }
    SetProgressInWindow(100);
    const int64_t took = plat::LocalSeconds() - start;
    DebugLog(Fmt(L"Total took time: %02d minutes and %02d seconds", (took / 60) % 60, took % 60));
    return result;
}
