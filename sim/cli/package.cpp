/*
 * Builds a firmware package folder for the simulated dock: config.ini with a NewVersion table and
 * a configuration section, the dock tool placed under every outside tool's name in its folder, the
 * updater programs, and firmware image files that carry versions. KEY=VALUE settings override the
 * default versions, the versions written into the images (Image.KEY), the version name, the DP hub
 * file name and configuration keys. Every setting is parsed before anything is created on disk, so
 * a bad key creates nothing. After that, folders and files are placed in turn, and the first step
 * that fails ends the command with exit code 2, leaving the earlier files in place.
 */
#include "platform/format.h"
#include "sim/cli/commands.h"
#include "sim/lib/dock_state.h"
#include "sim/lib/image.h"
#include "sim/pc/host.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace zsim::cli {
namespace {

// Tool folders and the file names the dock tool is placed under in each.
struct ToolFolder {
    // Path of the folder below the package root, with '/' between levels.
    const char* folder;
    // File names that each get their own copy or hard link of the dock tool, which later picks its
    // behaviour from the name and folder it runs under.
    std::vector<const char*> tools;
};

// Built on the first call and kept for the program's life.
const std::vector<ToolFolder>& ToolFolders() {
    static const std::vector<ToolFolder> folders = {
        {"MCU2",
         {"HUBIspTool_NEW_CheckHubSpeed2_Silent.exe", "HUBIspTool_NEW_RSVREAD_ONLY2_Silent.exe",
          "HUBIspTool_NEW_RSVWRITE_ONLY2_Silent.exe", "HUBIspTool_NEW_RUN_ONLY2_Silent.exe"}},
        {"MCU2/ReloadHub", {"ReloadHalvet.exe"}},
        {"MCU3", {"HUBIspTool_NEW_CheckHubSpeed2_Silent.exe"}},
        {"MCU3/ReloadHub", {"ReloadHalvet.exe"}},
        {"USB_HUB2", {"HUBIspTool.exe"}},
        {"USB_HUB3", {"HUBIspTool.exe"}},
        {"TBT", {"FwUpdateCmd.exe", "DeviceFWUTool.exe"}},
        {"TBT/TBT_WHL", {"FwUpdateCmd.exe", "DeviceFWUTool.exe"}},
        {"DP_HUB", {"VmmDPTool.exe", "VmmUpdater.exe"}},
        {"Audio", {"FWUpdate.exe"}},
    };
    return folders;
}

// The version keys in the order they are written to NewVersion, and the spelling that canonical()
// maps a key in any letter case back to.
const char* const kVersionKeys[] = {"UsbHub1", "UsbHub2", "Mcu", "Pd1", "Pd2", "DpHub", "Tbt", "Audio"};

// The target is removed first because create_hard_link fails when the target exists; when linking
// fails anyway (a hard link cannot cross file systems), a copy is made, and false means both ways
// failed.
bool LinkOrCopy(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::remove(to, ec);
    fs::create_hard_link(from, to, ec);
    if (ec)
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

// The file is closed before the check, so an error while flushing on close also shows in fail().
bool Write(const fs::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    return !file.fail();
}

} // namespace

std::string OwnFolder() {
    return plat::host::HostFolderOf(plat::host::ProgramFile());
}

// Tries the name as given, then the name with ".exe", and returns the first that is a regular
// file; an error while checking counts as absent. A name that already ends in ".exe" is therefore
// tried a second time as "name.exe.exe".
std::optional<std::string> BuiltProgram(const std::string& folder, const std::string& name) {
    for (const std::string& file : {name, name + ".exe"}) {
        const fs::path path = fs::path(folder) / file;
        std::error_code ec;
        if (fs::is_regular_file(path, ec))
            return path.string();
    }
    return std::nullopt;
}

int NewPackage(const std::string& dir, const std::string& windowsBin,
               const std::vector<std::string>& settings) {
    const VersionSet d = DefaultPackageVersions();
    // Case-insensitive keys as the profile reader has them; the spelling of the table is kept.
    std::map<std::string, std::string> version = {
        {"UsbHub1", d.usbHub1}, {"UsbHub2", d.usbHub2}, {"Mcu", d.mcu}, {"Pd1", d.pd1},
        {"Pd2", d.pd2},         {"DpHub", d.dpHub},     {"Tbt", d.tbt}, {"Audio", d.audio}};
    std::map<std::string, std::string> image;
    std::string versionName = "2.1.0", dpFile;
    IniDoc config;
    // Created now, ahead of configuration, so that it stays first and the later Find of it
    // succeeds; its keys are filled in only after the settings are read.
    config.Get("NewVersion");
    IniSection& configuration = config.Get("configuration"); // the last section: the reference stays valid
    // Every flag starts at "0"; a configuration.KEY setting can override any of them or add new
    // keys.
    for (const char* key : {"AllowRollbackVersion", "ForceUpdate_All", "ForceUpdate_Mcu",
                            "ForceUpdate_UsbHub1", "ForceUpdate_UsbHub2", "ForceUpdate_Tbt",
                            "ForceUpdate_DpHub", "ForceUpdate_Audio", "VIA_DEBUG", "DeleteLog"})
        configuration.Set(key, "0");
    configuration.Set("Enable_LP_CTL", "1");
    configuration.Set("UpdateWaitTime_Audio", "15");
    configuration.Set("UpdateWaitTime_UsbHub", "30");

    // Maps a key in any letter case to its spelling in kVersionKeys, or null when it is no version
    // key; "usbhub1" gives "UsbHub1".
    const auto canonical = [](std::string_view key) -> const char* {
        for (const char* k : kVersionKeys)
            if (EqualsNoCase(k, key))
                return k;
        return nullptr;
    };
    // Matched in this order, so a bare version key wins before the prefixes are tried. Example:
    // "Image.Tbt=9.9" sets only the version inside the TBT images, while NewVersion keeps the
    // default Tbt version; "configuration.ForceUpdate_All=1" overrides that flag. The size checks
    // require something after each prefix. An empty value is accepted, but "=x" is rejected.
    for (const auto& s : settings) {
        const size_t eq = s.find('=');
        if (eq == std::string::npos || eq == 0)
            return Fail("expected KEY=VALUE, got " + s);
        const std::string key = s.substr(0, eq), value = s.substr(eq + 1);
        if (const char* k = canonical(key))
            version[k] = value;
        else if (EqualsNoCase(key, "VersionName"))
            versionName = value;
        else if (EqualsNoCase(key, "DpHubFWFile"))
            dpFile = value;
        else if (key.size() > 6 && EqualsNoCase(key.substr(0, 6), "Image.") && canonical(key.substr(6)))
            image[canonical(key.substr(6))] = value;
        else if (key.size() > 14 && EqualsNoCase(key.substr(0, 14), "configuration."))
            configuration.Set(key.substr(14), value);
        else
            return Fail("unknown package key " + key);
    }
    IniSection& newVersion = *config.Find("NewVersion");
    // Images default to the table's versions, so a package without Image settings carries images
    // at exactly the versions that NewVersion names.
    for (const char* k : kVersionKeys) {
        newVersion.Set(k, version[k]);
        if (!image.contains(k))
            image[k] = version[k];
    }
    // The default name follows the DP hub image version, so an image at 1.2 gives "DpHub_1.2.bin";
    // the same name is recorded as DpHubFWFile and used for the file under DP_HUB.
    if (dpFile.empty())
        dpFile = "DpHub_" + image["DpHub"] + ".bin";
    newVersion.Set("VersionName", versionName);
    newVersion.Set("DpHubFWFile", dpFile);

    std::error_code ec;
    const fs::path root = plat::host::AbsoluteHostPath(dir);
    // The programs of this build, or the Windows builds for a package that the updater uses under
    // Wine: the same files under the names Windows gives them.
    const bool windows = !windowsBin.empty();
    // Without --windows, the programs come from the folder of the running zentor-sim.
    const std::string bin = windows ? windowsBin : OwnFolder();
    const auto tool =
        windows ? BuiltProgram(bin, "zentor-dock-tool.exe") : BuiltProgram(bin, "zentor-dock-tool");
    if (!tool)
        return Fail("zentor-dock-tool is not built in " + bin);
    for (const auto& f : ToolFolders()) {
        fs::create_directories(root / f.folder, ec);
        if (ec)
            return Fail("cannot create " + (root / f.folder).string() + ": " + ec.message());
        for (const char* name : f.tools)
            if (!LinkOrCopy(*tool, root / f.folder / name))
                return Fail("cannot place " + (root / f.folder / name).string());
    }
    // Both programs are optional: a missing Zentor_FwUpdate gets a warning, and a missing Halvet
    // is skipped without one.
    for (const std::string program : {"Zentor_FwUpdate", "Halvet"}) {
        const std::string file = windows ? program + ".exe" : program;
        const auto built = BuiltProgram(bin, file);
        if (!built) {
            if (program != "Halvet")
                std::fprintf(stderr, "zentor-sim: warning: %s is not built; the package has no updater\n",
                             file.c_str());
            continue;
        }
        if (!LinkOrCopy(*built, root / file))
            return Fail("cannot place " + (root / file).string());
    }

    // A single image, carrying the Tbt, Pd1 and Pd2 versions, is written to both TBT folders.
    const std::string tbtImage =
        MakeImage("TbtPd", {{"Tbt", image["Tbt"]}, {"Pd1", image["Pd1"]}, {"Pd2", image["Pd2"]}});
    const std::vector<std::pair<fs::path, std::string>> files = {
        {root / "config.ini", config.Serialize()},
        {root / "MCU2" / "McuFw.bin", MakeImage("Mcu", {{"Mcu", image["Mcu"]}})},
        {root / "USB_HUB3" / "HubFw.bin",
         MakeImage("UsbHub", {{"UsbHub1", image["UsbHub1"]}, {"UsbHub2", image["UsbHub2"]}})},
        {root / "USB_HUB3" / "SpiFlash.ini", "[TargetID_U3]\r\n21090820=1\r\n2F7A307F=1\r\n"
                                             "[Misc]\r\nHideWindows=1\r\nReturnLog=1\r\n"},
        {root / "TBT" / "TbtNvm.bin", tbtImage},
        {root / "TBT" / "TBT_WHL" / "TbtNvm.bin", tbtImage},
        {root / "DP_HUB" / dpFile, MakeImage("DpHub", {{"DpHub", image["DpHub"]}})},
        {root / "Audio" / "AudioFw.bin", MakeImage("Audio", {{"Audio", image["Audio"]}})},
    };
    // Files are written in the listed order, and the first failure stops the rest.
    for (const auto& [path, text] : files)
        if (!Write(path, text))
            return Fail("cannot write " + path.string());
    // On success, prints the package's absolute path.
    std::printf("%s\n", root.string().c_str());
    return 0;
}

} // namespace zsim::cli
