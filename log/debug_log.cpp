/*
 * Writes each record as UTF-16LE to a file chosen from the run mode and the dock identity,
 * opening, appending and closing it on every call. When ShowLog2File is nonzero, the message also
 * goes to the window or the console. ShowAndLog adds the window line only when the run is in
 * window mode, not silent, and has a window.
 */
#include "log/debug_log.h"

#include "log/window_link.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/text.h"
#include "shared/config.h"
#include "shared/dock_identity.h"
#include "shared/program_paths.h"
#include "shared/run_options.h"

namespace {

void Echo(const std::wstring& message) {
    WindowLink* window = GetWindowLink();
    if (RunOptions.gui && window)
        window->AppendLine(message);
    else
        plat::ConsoleWrite(message); // also the first lines of a run, before any window exists
}

// Each UTF-16 unit is written low byte first, e.g. U+00E9 becomes E9 00.
std::string Utf16LeBytes(const std::wstring& text) {
    const std::u16string units = plat::ToUtf16(text);
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

} // namespace

std::wstring CurrentLogFile() {
    if (RunOptions.logFolder.empty())
        RunOptions.logFolder = ProgramPaths.programFolder;
    std::string chosen;
    // Version reports, and modes whose log path is empty, log to debug.log in the program folder.
    if (RunOptions.mode == RunMode::VersionReport)
        chosen.clear();
    else if (RunOptions.mode == RunMode::ResetDock)
        chosen = DockIdentity.resetLogPath;
    else
        chosen = DockIdentity.updateLogPath;
    return chosen.empty() ? ProgramPaths.programFolder + L"\\debug.log" : plat::Widen(chosen);
}

void DebugLog(const std::wstring& message) {
    if (ReadConfigInt(cfg::ShowLog2File) != 0)
        Echo(message);
    const std::wstring record =
        L"\r\n" + plat::FormatLocalTime(plat::GetLocalTime(), L"%Y/%m/%d %H:%M:%S :") + message;
    plat::File file = plat::File::OpenReadWrite(CurrentLogFile(), plat::Share::None);
    if (!file.IsOpen())
        return; // a log that cannot be opened must never stop an update
    const auto length = file.Length();
    std::string bytes;
    // Only an empty file gets the FF FE byte order mark, so it stands once at the top; when the
    // length cannot be read, no mark is added.
    if (length && *length == 0)
        bytes = "\xFF\xFE";
    bytes += Utf16LeBytes(record);
    if (file.SeekEnd())
        file.Write(bytes);
    file.Flush();
}

void ShowOrLog(const std::wstring& message) {
    if (RunOptions.gui)
        ShowAndLog(message);
    else
        DebugLog(message);
}

void ShowAndLog(const std::wstring& message) {
    WindowLink* window = GetWindowLink();
    if (!RunOptions.silent && RunOptions.gui && window)
        window->AppendLine(message);
    DebugLog(message);
}
