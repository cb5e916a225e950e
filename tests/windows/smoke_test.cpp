// The two programs as built for Windows, started the way a script or the update service starts
// them. Without a dock (none under Wine) every command must end at the dock check.
#include "win_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

namespace {

using wintest::BinFolder;
using wintest::Quoted;
using wintest::RunProgram;
using wintest::ScratchFolder;

constexpr uint32_t kGeneralFailure = 0x1001;
constexpr uint32_t kToolNotStarted = 0x1002;

// A package root holding its own copy of the updater, so that its debug log lands in the scratch folder.
std::filesystem::path CopyUpdater(const ScratchFolder& package) {
    const auto exe = package / L"Zentor_FwUpdate.exe";
    std::filesystem::copy_file(BinFolder() / L"Zentor_FwUpdate.exe", exe);
    return exe;
}

TEST(WindowsUpdater, EveryCommandWithoutTheDockFailsTheDockCheck) {
    const wchar_t* words[] = {L"1",     L"2",  L"/v",           L"/v /l",    L"/u",
                              L"/u /s", L"/r", L"/forcereboot", L"/update2", L"/nonsense"};
    for (const wchar_t* word : words) {
        SCOPED_TRACE(std::string(word, word + wcslen(word)));
        ScratchFolder package;
        const auto exe = CopyUpdater(package);
        const auto run = RunProgram(Quoted(exe) + L" " + word, package.Path());
        ASSERT_TRUE(run.started);
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, kGeneralFailure);
        const auto log = wintest::ReadUtf16File(package / L"debug.log");
        ASSERT_TRUE(log.has_value()) << "debug.log missing or without its byte order mark";
        EXPECT_NE(log->find(L"Dock connection check fail"), std::wstring::npos);
        EXPECT_NE(log->find(L"\r\n"), std::wstring::npos);
    }
}

// One instance per PC: a run is refused whether the other holds the plain name (its own session),
// the global one (the update service, another signed-in user) or a global one it may not even open.
TEST(WindowsUpdater, SecondInstanceIsRefusedWithoutALogLine) {
    struct Case {
        const char* what;
        const wchar_t* name;
        bool denied; // held with an empty DACL: nobody else may open it
    } cases[] = {
        {"the session's name", L"ZENTOR_FW_UPDATE", false},
        {"the global name", L"Global\\ZENTOR_FW_UPDATE", false},
        {"a global one that may not be opened", L"Global\\ZENTOR_FW_UPDATE", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The test holds the mutex itself: without a dock a real first instance would not stay.
        SECURITY_DESCRIPTOR descriptor;
        ACL emptyAcl;
        SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
        ASSERT_TRUE(::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
        ASSERT_TRUE(::InitializeAcl(&emptyAcl, sizeof emptyAcl, ACL_REVISION));
        ASSERT_TRUE(::SetSecurityDescriptorDacl(&descriptor, TRUE, &emptyAcl, FALSE));
        HANDLE held = ::CreateMutexW(c.denied ? &attributes : nullptr, TRUE, c.name);
        ASSERT_NE(held, nullptr);
        if (c.denied) {
            HANDLE opened = ::OpenMutexW(MUTEX_ALL_ACCESS, FALSE, c.name);
            const bool refused = opened == nullptr && ::GetLastError() == ERROR_ACCESS_DENIED;
            if (opened)
                ::CloseHandle(opened);
            if (!refused) {
                ::CloseHandle(held);
                std::printf(
                    "note: this system lets anyone open a mutex with an empty DACL; case not shown\n");
                continue;
            }
        }
        ScratchFolder package;
        const auto exe = CopyUpdater(package);
        const auto run = RunProgram(Quoted(exe) + L" /v", package.Path());
        ::CloseHandle(held);
        EXPECT_EQ(run.exitCode, kGeneralFailure);
        EXPECT_NE(run.output.find("Only one instance is allow!\n\r"), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(package / L"debug.log"));

        // Released (or abandoned by a killed holder), the mutex lets the next run in.
        const auto next = RunProgram(Quoted(exe) + L" /v", package.Path());
        EXPECT_EQ(next.exitCode, kGeneralFailure);
        EXPECT_EQ(next.output.find("Only one instance"), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(package / L"debug.log"));
    }
}

// The window mode started as a person starts it; the process and its window once it shows. A
// process still running when the test is done with it is ended, so that it holds no mutex for the
// next test.
struct OpenWindow {
    PROCESS_INFORMATION process{};
    HWND window = nullptr;
    OpenWindow() = default;
    OpenWindow(const OpenWindow&) = delete;
    OpenWindow& operator=(const OpenWindow&) = delete;
    OpenWindow(OpenWindow&& other) noexcept : process(other.process), window(other.window) {
        other.process = PROCESS_INFORMATION{};
    }
    ~OpenWindow() {
        if (!process.hProcess)
            return;
        if (::WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) {
            ::TerminateProcess(process.hProcess, 1);
            ::WaitForSingleObject(process.hProcess, 5000);
        }
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    // The exit code once it ended within timeoutMs; nothing when it still runs.
    std::optional<DWORD> WaitForEnd(DWORD timeoutMs) const {
        if (::WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0)
            return std::nullopt;
        DWORD code = 0;
        ::GetExitCodeProcess(process.hProcess, &code);
        return code;
    }
};

OpenWindow StartWindowMode(const std::filesystem::path& exe, const std::filesystem::path& folder) {
    OpenWindow open;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring line = Quoted(exe);
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                          folder.c_str(), &startup, &open.process))
        return open;
    for (int i = 0; i < 600 && !open.window; ++i) {
        ::Sleep(100);
        HWND found = nullptr;
        while ((found = ::FindWindowExW(nullptr, found, nullptr,
                                        L"Orvana Thunderbolt 3 Dock Varo_Vantra Dock firmware update")) !=
               nullptr) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(found, &owner);
            if (owner == open.process.dwProcessId)
                open.window = found;
        }
    }
    return open;
}

// A plain request to close (as taskkill without /F sends it) and the end of the Windows session end
// the window mode with 0, like the close command, and free the mutex for the next run.
TEST(WindowsUpdater, TheWindowEndsWhenAskedToCloseAndWhenTheSessionEnds) {
    for (const bool endSession : {false, true}) {
        SCOPED_TRACE(endSession ? "end of the session" : "WM_CLOSE");
        ScratchFolder package;
        const auto exe = CopyUpdater(package);
        OpenWindow open = StartWindowMode(exe, package.Path());
        ASSERT_NE(open.process.hProcess, nullptr);
        ASSERT_NE(open.window, nullptr) << "the window did not show";
        if (endSession) {
            DWORD_PTR answer = 0;
            ::SendMessageTimeoutW(open.window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG,
                                  10000, &answer);
            EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
            ::SendMessageTimeoutW(open.window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG,
                                  30000, &answer);
        } else {
            ::PostMessageW(open.window, WM_CLOSE, 0, 0);
        }
        const auto code = open.WaitForEnd(30000);
        EXPECT_TRUE(code.has_value()) << "the process stayed after its window was asked to close";
        EXPECT_EQ(code.value_or(1), 0u);
        const auto next = RunProgram(Quoted(exe) + L" /v", package.Path());
        EXPECT_EQ(next.output.find("Only one instance"), std::string::npos) << next.output;
        EXPECT_EQ(next.exitCode, kGeneralFailure);
    }
}

// Wine takes its own DLLs before any file of the same name unless a program is told to prefer a
// native one (HKCU\Software\Wine\AppDefaults\<program>\DllOverrides); told so, it looks along the
// program's search path, and would take a planted DLL that the path reaches.
class PreferNativeDlls {
  public:
    PreferNativeDlls(const std::wstring& program, const std::vector<std::wstring>& dlls)
        : key_(L"Software\\Wine\\AppDefaults\\" + program + L"\\DllOverrides") {
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                              nullptr, &handle_, nullptr) != ERROR_SUCCESS) {
            handle_ = nullptr;
            return;
        }
        const wchar_t value[] = L"native,builtin";
        for (const auto& dll : dlls) {
            // What the prefix said before (the Windows PC's stand-ins may be set up there) comes back.
            wchar_t old[64] = {};
            DWORD bytes = sizeof old - sizeof old[0];
            DWORD type = 0;
            const bool had = ::RegQueryValueExW(handle_, dll.c_str(), nullptr, &type,
                                                reinterpret_cast<BYTE*>(old), &bytes) == ERROR_SUCCESS &&
                             type == REG_SZ;
            previous_.push_back({dll, had, old});
            ::RegSetValueExW(handle_, dll.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                             sizeof value);
        }
    }
    ~PreferNativeDlls() {
        if (!handle_)
            return;
        for (const auto& p : previous_) {
            if (p.had)
                ::RegSetValueExW(handle_, p.name.c_str(), 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(p.value.c_str()),
                                 static_cast<DWORD>((p.value.size() + 1) * sizeof(wchar_t)));
            else
                ::RegDeleteValueW(handle_, p.name.c_str());
        }
        ::RegCloseKey(handle_);
    }
    PreferNativeDlls(const PreferNativeDlls&) = delete;
    PreferNativeDlls& operator=(const PreferNativeDlls&) = delete;

  private:
    struct Previous {
        std::wstring name;
        bool had;
        std::wstring value;
    };
    std::wstring key_;
    HKEY handle_ = nullptr;
    std::vector<Previous> previous_;
};

// The updater runs elevated: a DLL planted beside it under the name of a system DLL that is not one
// of the known DLLs is never loaded, neither at its start nor when a call first needs it.
TEST(WindowsUpdater, PlantedSystemDllsBesideTheUpdaterAreNotLoaded) {
    // version.dll is not among them here: Wine's own user32 and setupapi import it, and Wine looks for
    // what its DLLs import along the program's path (Windows takes what known DLLs import from the
    // system folder); told to prefer a native one, Wine would take the planted copy for them.
    const std::vector<std::wstring> dlls = {L"iphlpapi", L"powrprof", L"cfgmgr32", L"comctl32"};
    ScratchFolder package;
    const auto exe = CopyUpdater(package);
    for (const auto& dll : dlls)
        std::filesystem::copy_file(BinFolder() / L"planted.dll", package / (dll + L".dll"));
    const PreferNativeDlls updater(L"Zentor_FwUpdate.exe", dlls);
    const PreferNativeDlls control(L"planted_program.exe", dlls);

    // Every run loads them at its start; the dock check walks the PCI devices (cfgmgr32) and the
    // window registers the common controls (comctl32).
    EXPECT_EQ(RunProgram(Quoted(exe) + L" /v", package.Path()).exitCode, kGeneralFailure);
    OpenWindow open = StartWindowMode(exe, package.Path());
    ASSERT_NE(open.window, nullptr);
    ::PostMessageW(open.window, WM_CLOSE, 0, 0);
    open.WaitForEnd(30000);
    for (const auto& dll : dlls)
        EXPECT_FALSE(std::filesystem::exists(package / (dll + L".dll.planted")))
            << "loaded: " << std::string(dll.begin(), dll.end());

    // A program that loads by bare name the usual way does take the planted one: the test can tell.
    std::filesystem::copy_file(BinFolder() / L"planted_program.exe", package / L"planted_program.exe");
    RunProgram(Quoted(package / L"planted_program.exe") + L" load iphlpapi.dll", package.Path());
    EXPECT_TRUE(std::filesystem::exists(package / L"iphlpapi.dll.planted"));
}

// A console command gets the end of the session through a hidden window of its own. A switched-off
// device left on record by an earlier run makes every run wait a few seconds at its start, while it
// switches the device on again: the end of the session then puts back what the run changed and ends
// the process as a failed run, with its last log line.
TEST(WindowsUpdater, AConsoleCommandEndsCleanlyWhenTheSessionEnds) {
    const wchar_t* devicesKey = L"SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE\\DEVICES";
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, devicesKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                nullptr),
              ERROR_SUCCESS);
    const DWORD off = 1;
    ::RegSetValueExW(key, L"Lan", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
    ::RegCloseKey(key);

    ScratchFolder package;
    const auto exe = CopyUpdater(package);
    OpenWindow run;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring line = Quoted(exe) + L" /v";
    ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                 package.Path().c_str(), &startup, &run.process));
    for (int i = 0; i < 300 && !run.window; ++i) {
        HWND found = nullptr;
        while ((found = ::FindWindowExW(nullptr, found, L"ZentorFwUpdateSessionEnd", nullptr)) != nullptr) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(found, &owner);
            if (owner == run.process.dwProcessId)
                run.window = found;
        }
        if (!run.window)
            ::Sleep(20);
    }
    ASSERT_NE(run.window, nullptr) << "no window for the end of the session";
    // The run is in its first wait once its log says so.
    for (int i = 0; i < 500; ++i) {
        const auto log = wintest::ReadUtf16File(package / L"debug.log");
        if (log && log->find(L"Enabling LAN...") != std::wstring::npos)
            break;
        ::Sleep(10);
    }
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutW(run.window, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 10000, &answer);
    EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
    ::SendMessageTimeoutW(run.window, WM_ENDSESSION, TRUE, 0, SMTO_ABORTIFHUNG, 30000, &answer);
    const auto code = run.WaitForEnd(30000);
    ::RegDeleteKeyW(HKEY_CURRENT_USER, devicesKey);
    ::RegDeleteKeyW(HKEY_CURRENT_USER, L"SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE");
    EXPECT_EQ(code.value_or(0), kGeneralFailure);
    const auto log = wintest::ReadUtf16File(package / L"debug.log").value_or(L"");
    EXPECT_NE(
        log.find(L"The console closes, the user logs off or Windows shuts down: what the run changed is put "
                 L"back"),
        std::wstring::npos);
    EXPECT_NE(log.find(L"-------end of tool, ret code=1001"), std::wstring::npos);
    EXPECT_EQ(log.find(L"Dock connection check fail"), std::wstring::npos) << "the run went on after the end";
}

TEST(WindowsUpdater, EveryStartResetsTheHubTargetsInTheWindowsFolder) {
    // A bare file name: the profile calls resolve it to the Windows directory.
    ASSERT_TRUE(::WritePrivateProfileStringW(L"TargetID_U3", L"21090820", L"5", L"SpiFlash.ini"));
    ASSERT_TRUE(::WritePrivateProfileStringW(L"TargetID_U3", L"2F7A307F", L"7", L"SpiFlash.ini"));
    ASSERT_TRUE(::WritePrivateProfileStringW(L"Other", L"Keep", L"yes", L"SpiFlash.ini"));
    ScratchFolder package;
    const auto exe = CopyUpdater(package);
    RunProgram(Quoted(exe) + L" 1", package.Path());
    wchar_t value[32] = {};
    for (const wchar_t* key : {L"21090820", L"2F7A307F"}) {
        ::GetPrivateProfileStringW(L"TargetID_U3", key, L"missing", value, 32, L"SpiFlash.ini");
        EXPECT_STREQ(value, L"0") << key;
    }
    ::GetPrivateProfileStringW(L"Other", L"Keep", L"missing", value, 32, L"SpiFlash.ini");
    EXPECT_STREQ(value, L"yes");
    EXPECT_FALSE(std::filesystem::exists(package / L"SpiFlash.ini"));
}

// Halvet runs HUBIspTool.exe of its current folder through the shell and hands its code on.
TEST(WindowsHalvet, RunsTheHubToolAndRecordsItsExitCode) {
    struct Case {
        const char* what;
        const char* misc; // SpiFlash.ini of the current folder
        bool toolPresent;
        uint32_t toolCode;
        uint32_t expectedCode;
        const char* expectedLog; // ReturnCode.log, nothing when null
        int expectedShow;
    } cases[] = {
        {"hidden by default, 32-bit code recorded", "[Misc]\r\nReturnLog=1\r\n", true, 0x12345, 0x12345,
         "FW Upgrade, ErrorCode: 74565\r\n", SW_HIDE},
        {"shown when asked", "[Misc]\r\nHideWindows=0\r\nReturnLog=1\r\n", true, 0, 0,
         "FW Upgrade, ErrorCode: 0\r\n", SW_SHOW},
        {"a negative code as a signed number", "[Misc]\r\nReturnLog=1\r\n", true, 0xFFFFFFFE, 0xFFFFFFFE,
         "FW Upgrade, ErrorCode: -2\r\n", SW_HIDE},
        {"no log unless asked", "[Misc]\r\nHideWindows=1\r\n", true, 7, 7, nullptr, SW_HIDE},
        {"no tool: 0x1002", "[Misc]\r\nReturnLog=1\r\n", false, 0, kToolNotStarted,
         "FW Upgrade, ErrorCode: 4098\r\n", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder work;
        wintest::WriteBytes(work / L"SpiFlash.ini", c.misc);
        if (c.toolPresent) {
            std::filesystem::copy_file(BinFolder() / L"stand_in_tool.exe", work / L"HUBIspTool.exe");
            char hex[16];
            std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(c.toolCode));
            wintest::WriteBytes(work / L"StandInExit.txt", hex);
        }
        // Halvet itself stays in the build folder: the tool is looked for in the current folder.
        const auto run = RunProgram(Quoted(BinFolder() / L"Halvet.exe"), work.Path());
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, c.expectedCode);
        const auto log = wintest::ReadBytes(work / L"ReturnCode.log");
        if (c.expectedLog)
            EXPECT_EQ(log.value_or("(missing)"), c.expectedLog);
        else
            EXPECT_FALSE(log.has_value());
        if (c.toolPresent) {
            const auto record = wintest::ReadBytes(work / L"StandIn.txt").value_or("");
            EXPECT_NE(record.find("args: /U\r\n"), std::string::npos) << record;
            EXPECT_NE(record.find("show: " + std::to_string(c.expectedShow) + "\r\n"), std::string::npos)
                << record;
        }
    }
}

} // namespace
