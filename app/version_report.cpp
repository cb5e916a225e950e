/*
 * Builds the version listing of "/v" from DockVersions and DockIdentity. It prints the listing
 * unless silent and, with "/l", writes the same text with CR LF line ends to the per-dock report
 * path. ReadVersion and GetDockIdentity must have filled those records first.
 */
#include "app/version_report.h"

#include "app/dock_identity.h"
#include "log/debug_log.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/text.h"
#include "shared/dock_versions.h"
#include "shared/run_options.h"

namespace {

std::string IdentityLines() {
    return FmtA("Dock Name = %s\n", DockIdentity.dockName) +
           FmtA("MAC Address = %s\n", DockIdentity.macAddress);
}

// The report is 8-bit text with CR LF line ends.
std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (char ch : text) {
        // Each LF gets a CR before it, so "a\nb" becomes "a\r\nb".
        if (ch == '\n')
            out += '\r';
        out += ch;
    }
    return out;
}

} // namespace

std::string VersionLines() {
    const struct {
        const wchar_t* text;
        Component component;
        bool titanRidgeOnly;
    } kLines[] = {
        {L"Tbt NVM FW version = %10s", Tbt, true},      {L"Pd      FW version = %10s", Pd1, true},
        {L"UsbHub1 FW version = %10s", UsbHub1, false}, {L"UsbHub2 FW version = %10s", UsbHub2, false},
        {L"MCU     FW version = %10s", Mcu, false},     {L"DpHub   FW version = %10s", DpHub, false},
        {L"Audio   FW version = %10s", Audio, false},
    };
    std::wstring lines;
    for (const auto& line : kLines) {
        // The Tbt and Pd lines are only for a Titan Ridge host.
        if (line.titanRidgeOnly && !DockVersions.titanRidgeHost)
            continue;
        // %10s right-aligns each version in ten columns, so the versions line up.
        lines += Fmt(line.text, DockVersions.currentText[line.component]);
        // A component marked for update also shows the package version it would move to.
        if (DockVersions.updateRequired[line.component])
            lines += Fmt(L" [Need upgrade to %10s]\n", DockVersions.packageText[line.component]);
        else
            lines += L"\n";
    }
    return plat::Narrow(lines);
}

void ShowVersionReport() {
    if (!RunOptions.silent)
        plat::ConsoleWriteA("\r" + IdentityLines() + VersionLines());
    if (!RunOptions.logToFolder)
        return;
    // Scripts find the report by this line, so the file is written where it says, although the
    // identity taken again below carries a newer time stamp.
    const std::string reportPath = DockIdentity.versionReportPath;
    plat::ConsoleWriteA(FmtA("Log to %s", reportPath));
    // This call replaces the stored paths with freshly stamped ones; the report still goes to the
    // path saved just above.
    GetDockIdentity();
    plat::File report = plat::File::Create(plat::Widen(reportPath));
    // A report that cannot be created is only logged; the command's exit code is unaffected.
    if (!report.IsOpen()) {
        DebugLog(Fmt(L"Can't create version report %s", reportPath));
        return;
    }
    report.Write(WithCrLf(IdentityLines() + VersionLines()));
    report.Flush();
}
