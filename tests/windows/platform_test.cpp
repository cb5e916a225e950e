// The Windows backend's services that Wine carries for real: registry, file sharing, version
// information of a built program, temporary files and the module path; and the power calls that
// Wine answers in its own way, which must at least do no harm.
#include "platform/files.h"
#include "platform/mutex.h"
#include "platform/power.h"
#include "platform/registry.h"
#include "platform/version_info.h"
#include "win_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <windows.h>

namespace {

using wintest::BinFolder;

// The system's own text for an error code, in the system's wording (Wine's differs from Windows').
std::wstring SystemText(DWORD code) {
    wchar_t text[512] = {};
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                     code, 0, text, 512, nullptr);
    EXPECT_GT(n, 0u);
    return std::wstring(text, n);
}

TEST(WindowsRegistry, BackupKeyIsWrittenReadAndDeleted) {
    const std::wstring parent = L"SOFTWARE\\ZentorWindowsTest";
    const std::wstring path = parent + L"\\PWRUSB";
    {
        auto key = plat::RegKey::Create(plat::Hive::CurrentUser, path);
        ASSERT_TRUE(key.IsOpen());
        EXPECT_TRUE(key.WriteDword(L"ACPowerIndex", 0xFFFFFFFFu));
        EXPECT_TRUE(key.WriteString(L"Policy", L"RemoteSigned"));
    }
    {
        const auto key = plat::RegKey::Open(plat::Hive::CurrentUser, path);
        ASSERT_TRUE(key.IsOpen());
        EXPECT_EQ(key.ReadDword(L"ACPowerIndex"), 0xFFFFFFFFu);
        EXPECT_EQ(key.ReadDword(L"Policy"), std::nullopt); // not a number
        EXPECT_EQ(key.ReadString(L"Policy", 64), L"RemoteSigned");
        EXPECT_EQ(key.ReadString(L"Policy", 12), L"RemoteSigned"); // exactly fits
        EXPECT_EQ(key.ReadString(L"Policy", 11), std::nullopt);    // longer than asked: not read
        EXPECT_EQ(key.ReadString(L"ACPowerIndex", 64), std::nullopt);
        EXPECT_EQ(key.ReadString(L"Missing", 64), std::nullopt);
    }
    EXPECT_TRUE(plat::DeleteRegKey(plat::Hive::CurrentUser, parent, L"PWRUSB"));
    EXPECT_FALSE(plat::RegKey::Open(plat::Hive::CurrentUser, path).IsOpen());
    EXPECT_FALSE(plat::DeleteRegKey(plat::Hive::CurrentUser, parent, L"PWRUSB"));
    EXPECT_TRUE(plat::DeleteRegKey(plat::Hive::CurrentUser, L"SOFTWARE", L"ZentorWindowsTest"));
}

TEST(WindowsFiles, SharingIsHonouredAcrossOpens) {
    wintest::ScratchFolder folder;
    const std::wstring path = (folder / L"debug.log").wstring();
    auto writer = plat::File::OpenReadWrite(path, plat::Share::None);
    ASSERT_TRUE(writer.IsOpen());
    EXPECT_TRUE(writer.Write("abc"));
    EXPECT_FALSE(plat::File::OpenRead(path, plat::Share::Read).IsOpen());
    EXPECT_EQ(plat::LastErrorMessage(), SystemText(ERROR_SHARING_VIOLATION));
    writer.Close();
    EXPECT_TRUE(plat::AppendFileBytes(path, "def"));
    EXPECT_EQ(plat::ReadFileBytes(path), "abcdef");
    EXPECT_FALSE(plat::File::OpenRead((folder / L"missing.txt").wstring(), plat::Share::Read).IsOpen());
    EXPECT_EQ(plat::LastErrorMessage(), SystemText(ERROR_FILE_NOT_FOUND));
}

TEST(WindowsFiles, TemporaryFilesAndModulePath) {
    const std::wstring temp = plat::TempFolder();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), L'\\');
    const std::wstring file = plat::CreateUniqueTempFile(temp, L"ZenTest");
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(plat::PathExists(file));
    EXPECT_EQ(file.rfind(temp + L"Zen", 0), 0u) << "three characters of the prefix";
    EXPECT_TRUE(plat::DeleteFileAt(file));
    EXPECT_EQ(plat::ModuleFileName(), (BinFolder() / L"windows_smoke_tests.exe").wstring());
}

// Held for the whole PC: under the global name and, for what looks in the session, the plain one.
TEST(WindowsMutex, OneHolderPerPcHoldsBothNames) {
    plat::NamedMutex first, second;
    EXPECT_EQ(first.Create(L"ZENTOR_WINDOWS_TEST_PC", plat::NamedMutex::Scope::Machine),
              plat::NamedMutex::Result::Created);
    EXPECT_EQ(second.Create(L"ZENTOR_WINDOWS_TEST_PC"), plat::NamedMutex::Result::AlreadyExists);
    HANDLE global = ::OpenMutexW(SYNCHRONIZE, FALSE, L"Global\\ZENTOR_WINDOWS_TEST_PC");
    EXPECT_NE(global, nullptr);
    if (global)
        ::CloseHandle(global);
    EXPECT_EQ(second.Create(L"ZENTOR_WINDOWS_TEST_PC", plat::NamedMutex::Scope::Machine),
              plat::NamedMutex::Result::AlreadyExists);
}

TEST(WindowsMutex, OneHolderAtATime) {
    plat::NamedMutex first, second;
    EXPECT_EQ(first.Create(L"ZENTOR_WINDOWS_TEST"), plat::NamedMutex::Result::Created);
    EXPECT_EQ(second.Create(L"ZENTOR_WINDOWS_TEST"), plat::NamedMutex::Result::AlreadyExists);
}

TEST(WindowsVersionInfo, TheUpdaterCarriesItsVersionResource) {
    const auto info = plat::VersionInfo::Load((BinFolder() / L"Zentor_FwUpdate.exe").wstring());
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->QueryString(L"\\StringFileInfo\\040904b0\\ProductVersion"), ZENTOR_PRODUCT_VERSION);
    EXPECT_EQ(info->QueryString(L"\\StringFileInfo\\040904b0\\FileVersion"), ZENTOR_FILE_VERSION);
    EXPECT_EQ(info->QueryString(L"\\StringFileInfo\\040904b0\\CompanyName"), L"Tarvix");
    EXPECT_EQ(info->QueryValue(L"\\VarFileInfo\\Translation"), std::string("\x09\x04\xB0\x04", 4));
    const auto fixed = info->QueryValue(L"\\");
    ASSERT_TRUE(fixed.has_value());
    EXPECT_EQ(fixed->size(), 52u);
    EXPECT_EQ(fixed->substr(0, 4), std::string("\xBD\x04\xEF\xFE", 4));
    EXPECT_EQ(info->QueryString(L"\\StringFileInfo\\040904b0\\NoSuchString"), std::nullopt);
    // The launcher carries none.
    EXPECT_FALSE(plat::VersionInfo::Load((BinFolder() / L"Halvet.exe").wstring()).has_value());
}

// Wine reports the host's battery as it sees it (none in a container) and has no power requests
// (the backend falls back to the thread's execution state); whatever it answers, the backend must
// give a state the updater can act on, and a request that is held must be given back cleanly.
TEST(WindowsPower, BatteryAndKeepAwakeRunWithoutHarm) {
    const plat::BatteryState battery = plat::ReadBatteryState();
    switch (battery.kind) {
    case plat::BatteryState::Kind::Present:
        EXPECT_GE(battery.percent, 0);
        EXPECT_LE(battery.percent, 100);
        break;
    case plat::BatteryState::Kind::None:
    case plat::BatteryState::Kind::Unknown:
        break;
    }
    std::printf("[ battery  ] kind %d, %d %%, on mains %d\n", static_cast<int>(battery.kind), battery.percent,
                battery.onMains ? 1 : 0);

    plat::KeepAwake request;
    const bool held = request.Hold(L"Updating the dock's firmware");
    std::printf("[ request  ] %s\n", held ? "held" : "refused");
    EXPECT_TRUE(held); // a power request, or the execution state where there is none
    EXPECT_EQ(request.Held(), held);
    request.Release();
    EXPECT_FALSE(request.Held());
    request.Release();
    EXPECT_EQ(request.Hold(L"again"), held); // a second request after the first is given back
}

} // namespace
