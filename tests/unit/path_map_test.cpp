/*
 * Checks the mapping between Windows paths and host paths on a simulated PC. C: maps into the
 * simulated drive_c folder and Z: onto the host's root, while other drives, UNC paths and empty
 * text map to nothing. Existing names take their spelling on disk, with an exact match preferred,
 * and new names are kept as written. HostOf and WindowsOf expand placeholders in the expected
 * values, and some tests move the current directory to check relative paths.
 */
#include "platform/files.h"
#include "platform/text.h"
#include "sim/pc/posix/path_map.h"
#include "temp_sim_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

using plat::pathmap::ToHostPath;
using plat::pathmap::ToWindowsPath;

// "<C>" stands for the simulated drive_c folder, "<T>" for the test's temporary folder (host form
// in host paths, Windows form in Windows paths).
std::string HostOf(std::string text, const TempSimRoot& sim) {
    // Each loop replaces one placeholder at a time until none is left; 3 is the length of "<C>"
    // and of "<T>".
    for (size_t at; (at = text.find("<C>")) != std::string::npos;)
        text.replace(at, 3, sim.DriveC());
    for (size_t at; (at = text.find("<T>")) != std::string::npos;)
        text.replace(at, 3, sim.Base());
    return text;
}

std::wstring WindowsOf(std::wstring text, const TempSimRoot& sim) {
    // The host base path as seen through the Z: drive: a base of /tmp/x becomes Z:\tmp\x.
    std::wstring base = L"Z:" + plat::Widen(sim.Base());
    for (auto& c : base)
        if (c == L'/')
            c = L'\\';
    for (size_t at; (at = text.find(L"<T>")) != std::wstring::npos;)
        text.replace(at, 3, base);
    return text;
}

struct MapCase {
    std::wstring windows;
    std::optional<std::string> host; // nothing: the path cannot be mapped
};

class PathMapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Three spellings of data.ini in Pkg let the cases tell an exact match from a
        // case-insensitive one.
        for (const char* file : {"/drive_c/Windows/System32/WindowsPowerShell/v1.0/powershell.exe",
                                 "/drive_c/Pkg/MCU2/HUBIspTool.exe", "/drive_c/Pkg/Data.ini",
                                 "/drive_c/Pkg/data.ini", "/drive_c/Pkg/dATA.INI"})
            TempSimRoot::WriteFile(sim.Root() + file, "x");
        TempSimRoot::WriteFile(sim.Base() + "/Outside/Config.ini", "x");
    }
    TempSimRoot sim;
};

TEST_F(PathMapTest, MapsWindowsPathsOntoTheHost) {
    const MapCase cases[] = {
        {L"C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe",
         "<C>/Windows/System32/WindowsPowerShell/v1.0/powershell.exe"},
        {L"C:/Windows/System32/WindowsPowerShell/v1.0/powershell.exe",
         "<C>/Windows/System32/WindowsPowerShell/v1.0/powershell.exe"},
        {L"c:\\WINDOWS\\system32/windowspowershell\\V1.0\\PowerShell.EXE",
         "<C>/Windows/System32/WindowsPowerShell/v1.0/powershell.exe"},
        {L"C:\\", "<C>"},
        {L"C:\\\\Pkg\\\\.\\MCU2\\", "<C>/Pkg/MCU2"},
        {L"C:\\Pkg\\..\\..\\..\\Windows", "<C>/Windows"},
        // The exact name first, otherwise the first that differs only in case.
        {L"C:\\pkg\\data.ini", "<C>/Pkg/data.ini"},
        {L"C:\\pkg\\dATA.INI", "<C>/Pkg/dATA.INI"},
        {L"C:\\pkg\\DATA.ini", "<C>/Pkg/Data.ini"},
        // New names as written, also below an existing folder of another case.
        {L"C:\\PKG\\NewFolder\\New File.TXT", "<C>/Pkg/NewFolder/New File.TXT"},
        {L"C:\\pkg\\NEW\\mcu2", "<C>/Pkg/NEW/mcu2"},
        {L"Z:\\", "/"},
        {L"z:/", "/"},
        {L"<T>\\OUTSIDE\\config.INI", "<T>/Outside/Config.ini"},
        {L"\\\\?\\C:\\Pkg", "<C>/Pkg"},
        {L"D:\\Pkg", std::nullopt},
        {L"a:\\", std::nullopt},
        {L"\\\\server\\share\\file", std::nullopt},
        {L"", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::wstring windows = WindowsOf(c.windows, sim);
        SCOPED_TRACE(plat::Narrow(windows));
        const auto host = ToHostPath(windows);
        if (c.host) {
            EXPECT_EQ(host, HostOf(*c.host, sim));
        } else {
            EXPECT_EQ(host, std::nullopt);
        }
    }
}

TEST_F(PathMapTest, RelativePathsCountFromTheCurrentDirectory) {
    ASSERT_TRUE(plat::SetCurrentDir(L"c:\\PKG\\mcu2"));
    // The host current directory reads back with the spelling on disk, C:\Pkg\MCU2, not the
    // spelling passed to SetCurrentDir.
    EXPECT_EQ(plat::pathmap::ToWindowsPath(std::filesystem::current_path().string()), L"C:\\Pkg\\MCU2");
    // A leading backslash counts from the root of the current drive. A drive letter with no
    // separator after it counts from that drive's current folder, which here is C:\Pkg\MCU2 for
    // C:.
    const MapCase cases[] = {
        {L"hubisptool.EXE", "<C>/Pkg/MCU2/HUBIspTool.exe"},
        {L".\\DEBUG.LOG", "<C>/Pkg/MCU2/DEBUG.LOG"},
        {L"..\\DATA.INI", "<C>/Pkg/Data.ini"},
        {L"..\\..\\..\\..\\windows", "<C>/Windows"},
        {L"\\windows\\system32", "<C>/Windows/System32"}, // the root of the current drive
        {L"C:hubisptool.exe", "<C>/Pkg/MCU2/HUBIspTool.exe"},
        {L"Z:etc", "/etc"}, // another drive: its root
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::Narrow(c.windows));
        EXPECT_EQ(ToHostPath(c.windows), HostOf(*c.host, sim));
    }
    ASSERT_TRUE(plat::SetCurrentDir(WindowsOf(L"<T>\\outside", sim)));
    EXPECT_EQ(ToHostPath(L"CONFIG.INI"), sim.Base() + "/Outside/Config.ini");
    // With the current directory outside drive_c, the current drive is Z:, so \tmp resolves from
    // the host root.
    EXPECT_EQ(ToHostPath(L"\\tmp"), "/tmp");
    // A folder that does not exist cannot become the current directory.
    EXPECT_FALSE(plat::SetCurrentDir(L"C:\\NoSuchFolder"));
}

TEST_F(PathMapTest, MapsHostPathsBackToWindowsPaths) {
    struct Case {
        std::string host;
        std::wstring windows;
    };
    // A host path that merely starts with the drive_c path, such as drive_c_other, is not inside
    // the drive and maps through Z:.
    const Case cases[] = {
        {"<C>", L"C:\\"},
        {"<C>/", L"C:\\"},
        {"<C>/Windows/System32", L"C:\\Windows\\System32"},
        {"<C>/Pkg/../Windows/./Temp/", L"C:\\Windows\\Temp"},
        {"<C>_other/x", L"<T>\\sim\\drive_c_other\\x"}, // a neighbour whose name only begins alike
        {"/opt/pkg/Zentor_FwUpdate", L"Z:\\opt\\pkg\\Zentor_FwUpdate"},
        {"/", L"Z:\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(ToWindowsPath(HostOf(c.host, sim)), WindowsOf(c.windows, sim));
    }
    // Relative host paths are resolved against the current directory before mapping.
    std::filesystem::current_path(sim.DriveC() + "/Pkg");
    EXPECT_EQ(ToWindowsPath("MCU2/x.bin"), L"C:\\Pkg\\MCU2\\x.bin");
}

TEST_F(PathMapTest, FollowsTheSimulatedPcOfTheMoment) {
    const std::wstring path = L"C:\\Pkg\\MCU2\\HUBIspTool.exe";
    EXPECT_TRUE(plat::PathExists(path));
    TempSimRoot other; // points ZENTOR_SIM_ROOT at a second, empty PC
    // Each call reads the root anew, so the same Windows path now lands in the second PC, where
    // the file is absent.
    EXPECT_EQ(ToHostPath(path), other.DriveC() + "/Pkg/MCU2/HUBIspTool.exe");
    EXPECT_FALSE(plat::PathExists(path));
}

} // namespace
