// The Check, Update and About buttons. Check and Update run detection, version reading and the
// update sequence synchronously inside the handler; the buttons stay disabled until the timer gives
// them back after the handler has ended.
#include "app/commands.h"
#include "app/dock_identity.h"
#include "app/environment.h"
#include "devices/dock_detection.h"
#include "log/confirm.h"
#include "log/debug_log.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "shared/config.h"
#include "shared/dock_identity.h"
#include "shared/dock_versions.h"
#include "shared/run_options.h"
#include "ui/main_window.h"
#include "update/update_sequence.h"
#include "versions/version_check.h"

#include <array>

namespace {

// Delays before the timer gives the buttons back: half a second after Check or a missing dock, a
// tenth after Update.
constexpr uint32_t kAfterCheckMs = 500;
constexpr uint32_t kAfterUpdateMs = 100;

struct FullFormLine {
    Component component;
    // When set, the line is listed only while DockVersions.titanRidgeHost is set.
    bool onlyWithTbtHost;
    const wchar_t* required; // current, then package
    const wchar_t* upToDate; // current
};

// In the order of the listing. The Thunderbolt line of Update's listing has its own form.
constexpr std::array<FullFormLine, 7> kFullForm{{
    {Tbt, true, L"Tbt NVM version =%10s [Need upgrade to %10s]\n", L"Tbt NVM version =%10s"},
    {Pd1, true, L"Pd FW version =%10s [Need upgrade to %10s]\n", L"Pd FW version =%10s"},
    {UsbHub1, false, L"UsbHub1 FW version =%10s [Need upgrade to %10s]\n", L"UsbHub1 FW version =%10s"},
    {UsbHub2, false, L"UsbHub2 FW version =%10s [Need upgrade to %10s]\n", L"UsbHub2 FW version =%10s"},
    {Mcu, false, L"MCU FW version =%10s [Need upgrade to %10s]\n", L"MCU FW version =%10s"},
    {DpHub, false, L"DP hub FW version =%10s [Need upgrade to %10s]\n", L"DP hub FW version =%10s"},
    {Audio, false, L"Audio FW version =%10s [Need upgrade to %10s]\n", L"Audio FW version = %10s"},
}};
constexpr const wchar_t* kUpdateListingTbtRequired = L"Tbt NVM version =%10ss [Need upgrade to %10s]\n";

// A short-form line shows only the current text, whatever the update flags say.
struct ShortFormLine {
    Component component;
    bool onlyWithTbtHost;
    const wchar_t* format;
};

constexpr std::array<ShortFormLine, 7> kShortForm{{
    {Tbt, true, L"Tbt NVM version = %10s\n"},
    {Pd1, true, L"Pd      FW version = %10s\n"},
    {UsbHub1, false, L"UsbHub1 FW version = %10s\n"},
    {UsbHub2, false, L"UsbHub2 FW version = %10s\n"},
    {Mcu, false, L"MCU     FW version = %10s\n"},
    {DpHub, false, L"DpHub   FW version = %10s\n"},
    {Audio, false, L"Audio   FW version = %10s\n"},
}};

// The components whose package text a forced Update reads afresh. Pd2 is read here, although
// FlagEveryComponent never flags it.
constexpr std::array<Component, 8> kPackageKeys{UsbHub1, UsbHub2, Mcu, Pd1, Pd2, DpHub, Tbt, Audio};
// Every component but Pd2, which has no firmware of its own to update.
constexpr std::array<Component, 7> kUpdatable{Pd1, UsbHub1, UsbHub2, DpHub, Tbt, Mcu, Audio};

// Sets only the flags; requiredCount is left unchanged, so each caller decides for itself whether
// the update starts.
void FlagEveryComponent() {
    for (Component c : kUpdatable)
        DockVersions.updateRequired[c] = true;
}

} // namespace

// Exit is disabled too, so while a command runs only Escape or closing the window can end it.
// OnTimer enables all four again.
void CMainWnd::DisableButtons() {
    for (int id : {kCheckId, kUpdateId, kAboutId, kExitId})
        plat::EnableControl(id, false);
}

// Shared start of Check and Update: buttons off, log emptied, bar at zero, then the opening lines.
// Only Check rereads the program file's versions first; Update prints the ones already held.
void CMainWnd::OpenCommand(bool check) {
    DisableButtons();
    ClearLog();
    SetProgress(0);
    if (check)
        ReadOwnVersions();
    AppendLine(Fmt(L"Orvana Thunderbolt 3 dock FW utility V%s", m_csToolVersion));
    AppendLine(
        Fmt(check ? L"Firmware package version: %s " : L"Firmware package version: %s", m_csProductVersion));
    AppendLine(std::wstring(67, L'='));
    const plat::LocalTime now = plat::GetLocalTime();
    AppendLine(plat::FormatLocalTime(now, L"Date: %Y/%m/%d"));
    AppendLine(plat::FormatLocalTime(now, L"Time: %H:%M:%S"));
    // AppendLine adds its own line break, so an empty line follows.
    AppendLine(L"Initializing...\r\n");
}

// The buttons come back after the Check delay even when Update called this.
void CMainWnd::DockNotFound() {
    DebugLog(L"Dock connection check fail");
    plat::ShowMessageBox(L"Can't found Dock, Please check your connection!", L"Error",
                         plat::MessageBoxIcon::Error, plat::MessageBoxButtons::Ok, true);
    plat::SetWindowTimer(kButtonsTimer, kAfterCheckMs);
    DockCheckDone = false; // the next press looks for the dock again
}

// The update flag picks the form for each component. For example, Mcu flagged, with current text
// 1.2 and package text 1.3, gives the need-upgrade line with both texts; unflagged, it gives only
// the current text.
void CMainWnd::AppendFullFormVersions(bool updateListing) {
    for (const FullFormLine& line : kFullForm) {
        if (line.onlyWithTbtHost && !DockVersions.titanRidgeHost)
            continue;
        const std::wstring& current = DockVersions.currentText[line.component];
        if (DockVersions.updateRequired[line.component]) {
            const wchar_t* format =
                updateListing && line.component == Tbt ? kUpdateListingTbtRequired : line.required;
            AppendLine(Fmt(format, current, DockVersions.packageText[line.component]));
        } else {
            AppendLine(Fmt(line.upToDate, current));
        }
    }
}

void CMainWnd::AppendShortFormVersions() {
    for (const ShortFormLine& line : kShortForm)
        if (!line.onlyWithTbtHost || DockVersions.titanRidgeHost)
            AppendLine(Fmt(line.format, DockVersions.currentText[line.component]));
}

// The bar goes 0, 10, 100. Any nonzero result from the connection check counts as no dock.
void CMainWnd::OnCheck() {
    OpenCommand(true);
    if (CheckDockConnection() != 0) {
        DockNotFound();
        return;
    }
    InitEnvironment();
    GetDockIdentity();
    AppendLine(Fmt(L"MAC Address = %s\n", DockIdentity.macAddress));
    ShowPackageVersion();
    SetProgress(10);
    ReadVersion();
    AppendFullFormVersions(false);
    SetProgress(100);
    plat::SetWindowTimer(kButtonsTimer, kAfterCheckMs);
}

void CMainWnd::OnUpdate() {
    // From here on the dock and the PC may change: Ctrl+C in a console shared with the window must
    // not end the program halfway.
    plat::KeepRunningOnInterrupt();
    OpenCommand(false);
    // Any nonzero configured value forces the update.
    RunOptions.force = ReadConfigInt(cfg::ForceUpdate_All) != 0;
    if (RunOptions.force) {
        AppendLine(L"Force update all firmware!");
        for (Component c : kPackageKeys)
            DockVersions.packageText[c] = ReadPackageVersion(ComponentKey(c));
    } else {
        ReadOwnVersions();
        // A Check earlier in this run has read the versions; its plan is shown before the question.
        if (DockVersions.versionsRead)
            AppendFullFormVersions(true);
    }
    SetProgress(0);
    DebugLog(L"-----------OnUpdate-------\n");

    if (ConfirmProceed(kUpdateWarning)) {
        // Without an earlier Check, the dock is looked for only after Yes. A forced run reads no
        // versions, since every component gets flagged anyway.
        if (!DockVersions.versionsRead) {
            if (CheckDockConnection() != 0) {
                DockNotFound();
                // versionsRead is already false here, so skipping the reset below loses nothing.
                return;
            }
            InitEnvironment();
            GetDockIdentity();
            if (!RunOptions.force) {
                ReadVersion(); // the decision below rests on the count of required updates
                AppendShortFormVersions();
            }
        }
        if (RunOptions.force) {
            ShowAndLog(L"*** Force update all ***\n");
            FlagEveryComponent();
            // Made nonzero only so that the branch below starts the update.
            DockVersions.requiredCount = 1;
        }
        if (DockVersions.requiredCount != 0) {
            DebugLog(L"call OnBnClickedStart()\n");
            OnBnClickedStart();
        } else if (plat::ShowMessageBox(
                       L"\nYour dock firmware is the latest version, no need to upgrade. Do you want "
                       L"to forece update all firmware?",
                       L"Warnning", plat::MessageBoxIcon::None, plat::MessageBoxButtons::YesNo,
                       true) == plat::MessageBoxAnswer::Yes) {
            FlagEveryComponent();
            OnBnClickedStart();
        }
    }
    DockVersions.versionsRead = false; // the next Update reads afresh
    plat::SetWindowTimer(kButtonsTimer, kAfterUpdateMs);
}

// About neither disables the buttons nor sets the timer.
void CMainWnd::OnAbout() {
    SetProgress(100);
    ReadOwnVersions();
    plat::ShowMessageBox(
        Fmt(L"Tool Version=%s\n\rFirmware package Version=%s", m_csToolVersion, m_csProductVersion),
        L"About Tarvix Dock Firmware Update Tool", plat::MessageBoxIcon::None, plat::MessageBoxButtons::Ok,
        true);
}
