/*
 * Reads each dock chip's current version by making its tool's folder current, running the tool and
 * parsing the file it leaves with the version_forms parsers. The texts and flags go into
 * DockVersions for the version check. The Thunderbolt, DP hub and audio readers delete their old
 * output file before the run and wait for a new one; the DP hub reading is retried after power
 * cycles.
 */
#include "versions/version_readers.h"

#include "devices/tbt_host.h"
#include "log/debug_log.h"
#include "mcu/mcu_commands.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "shared/dock_versions.h"
#include "shared/exit_codes.h"
#include "tools/exec_and_wait.h"
#include "tools/tool_files.h"
#include "tools/tool_folder.h"
#include "tools/waits.h"
#include "versions/version_forms.h"

namespace {

// Sentinel: a DP hub reading counts as done only when the stored text differs from it.
constexpr const wchar_t* kDpHubUnread = L"0.00.000";
constexpr int kDpHubRetries = 3;

// Reads at most size bytes from the start of a file already open.
std::string ReadStart(plat::File& file, size_t size) {
    // Loops because one Read may return fewer bytes than asked; stops at end of file or error and
    // keeps the bytes got so far.
    std::string bytes(size, '\0');
    size_t got = 0;
    while (got < size) {
        const long n = file.Read(bytes.data() + got, size - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

// One reading of the DP hub version; leaves the text as it was when the reading ends early.
void ReadDpHubOnce() {
    // Every early return leaves currentText[DpHub] unchanged, which ReadDpHubVersion counts as a
    // failed try.
    SetLpCtl(true);
    if (!SetToolFolder(L"\\DP_HUB"))
        return;
    plat::DeleteFileAt(L"update.log");
    DebugLog(L"Reading Dp hub firmware version from chip...");
    if (ExecAndWait(L"VmmDPTool.exe -v -s", 10, false) != 0)
        return;
    if (!WaitForFile(L"update.log", 5))
        return;
    plat::File file = plat::File::OpenRead(L"update.log", plat::Share::Read);
    if (!file.IsOpen()) {
        const std::wstring error = plat::LastErrorMessage();
        plat::ConsoleWrite(Fmt(L"Couldn't open source file: %1024s", error));
        DebugLog(error);
        return;
    }
    // Twelve bytes are read, but the parser stops at 11 or at the first backslash.
    DockVersions.currentText[DpHub] = ParseDpHubVersion(ReadStart(file, 12));
    DebugLog(L"DP hub firmware version =" + DockVersions.currentText[DpHub]);
}

} // namespace

TbtEnumeration EnumerateTbtDevices() {
    std::wstring folder = L"\\TBT";
    if (DockVersions.dchDriver) {
        DebugLog(L"DCH driver found");
        folder = L"\\TBT\\TBT_WHL";
    }
    if (!SetToolFolder(folder))
        return {folder, kToolStartFailed};
    plat::DeleteFileAt(L"EnumUpdatableDevices.log");
    return {folder, ExecAndWait(L"FwUpdateCmd.exe EnumUpdatableDevices", 10, false)};
}

uint16_t ReadTbtVersion() {
    // The driver model is recorded even without the Titan Ridge host; that case returns 0 with no
    // read, so a missing controller is not a failure.
    DockVersions.dchDriver = CheckTbtDchDriver();
    if (!DockVersions.titanRidgeHost)
        return 0;
    DebugLog(L"Read TBT frimware version from chip...");
    const auto [folder, result] = EnumerateTbtDevices();
    if (result != 0)
        return kTbtFailure;
    if (!WaitForFile(L"EnumUpdatableDevices.log", 5))
        return kTbtFailure;
    const std::wstring log = ToolFolder(folder) + L"\\EnumUpdatableDevices.log";
    // Missing keys read as 0: a missing VER parses to major 0 and marks the NVM read as failed.
    DockVersions.tbtDeviceId = plat::ReadProfileText(L"ZENTOR", L"ID", L"0", 260, log);
    DebugLog(L"TBT device ID =" + DockVersions.tbtDeviceId);
    const TbtNvmVersion nvm = ParseTbtNvmVersion(plat::ReadProfileText(L"ZENTOR", L"VER", L"0", 6, log));
    DockVersions.currentText[Tbt] = nvm.text;
    DebugLog(L"Thunderbolt firmware version =" + nvm.text);
    DockVersions.tbtNvmReadFailed = nvm.major == 0;
    return DockVersions.tbtNvmReadFailed ? kTbtFailure : 0;
}

uint16_t ReadPdMcuVersion() {
    DebugLog(L"Read PD+MCU frimware version from chip...");
    if (!SetToolFolder(L"\\MCU2"))
        return kMcuPdFailure;
    // Success is judged by whether DataOutput.bin opens afterwards.
    ExeVIA(mcu::kReadVersions);
    plat::File file = plat::File::OpenRead(L"DataOutput.bin", plat::Share::Read);
    if (!file.IsOpen()) {
        DebugLog(L"MCU version reading fail, can't see DataOutput.bin");
        return kMcuPdFailure;
    }
    DebugLog(L"MCU version DataOutput.bin found");
    const McuPdVersion v = ParseDataOutput(ReadStart(file, 10));
    file.Close();
    if (v.invalid) {
        DebugLog(L"MCU version incorrect, please check with manufacture");
        return kMcuPdFailure;
    }
    // Texts are stored only for a valid read-out, so an invalid one keeps the earlier MCU and PD
    // texts.
    DockVersions.currentText[Mcu] = v.mcu;
    DebugLog(L"MCU firmware version =" + v.mcu);
    DockVersions.currentText[Pd1] = v.pd;
    DockVersions.pdLongFormat = v.pdLongFormat;
    DebugLog(L"PD firmware version =" + v.pd);
    return 0;
}

uint16_t ReadDpHubVersion() {
    // One try, then up to 3 retries with PowerCycling_DpAudioByP63 before each, so 4 readings at
    // most.
    DockVersions.currentText[DpHub] = kDpHubUnread;
    for (int retries = 0;;) {
        ReadDpHubOnce();
        if (DockVersions.currentText[DpHub] != kDpHubUnread)
            return 0;
        ++retries;
        if (retries > kDpHubRetries) {
            DebugLog(L"DP version reading retry fail, please try to replug your dock and try this update "
                     L"tool again");
            return kDpHubFailure;
        }
        DebugLog(Fmt(L"read DP version=0.00.000, PowerCycling_DpAudioByP63 then retry...(%d/3)", retries));
        PowerCycling_DpAudioByP63();
    }
}

uint16_t ReadAudioVersion() {
    if (!SetToolFolder(L"\\Audio"))
        return kAudioFailure;
    plat::DeleteFileAt(L"FWUpdate.log");
    // The tool's result is not used; the reading succeeds when FWUpdate.log appears within the
    // wait.
    ExecAndWait(L"FWUpdate.exe /check_version", 10, false);
    if (!WaitForFile(L"FWUpdate.log", 5))
        return kAudioFailure;
    DockVersions.currentText[Audio] = ReadLogValue(L"CURRENT_VERSION", L"FWUpdate.log");
    DebugLog(L"Audio firmware version=" + DockVersions.currentText[Audio]);
    return 0;
}
