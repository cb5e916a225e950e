// The platform's process calls and the tool runners over them, with real Windows child processes
// (the stand-in tool beside this test).
#include "platform/files.h"
#include "platform/spawn.h"
#include "platform/text.h"
#include "platform/win32/message_source.h"
#include "shared/program_paths.h"
#include "tools/exec_and_wait.h"
#include "tools/run_and_capture.h"
#include "tools/system_programs.h"
#include "win_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <windows.h>

namespace {

using wintest::BinFolder;
using wintest::Quoted;

std::wstring StandIn(const std::wstring& arguments) {
    return Quoted(BinFolder() / L"stand_in_tool.exe") + L" " + arguments;
}

// The runners log; the log goes into a scratch package root.
class ToolRunners : public ::testing::Test {
  protected:
    void SetUp() override { ProgramPaths.programFolder = package_.Path().wstring(); }
    wintest::ScratchFolder package_;
};

TEST(WindowsProcess, ExitCodesKeepAll32Bits) {
    for (const uint32_t code : {0u, 1u, 0x1002u, 0x12345678u, 0xFFFFFFFFu}) {
        plat::Process process;
        uint32_t error = 99;
        wchar_t hex[16];
        swprintf(hex, 16, L"%x", code);
        ASSERT_TRUE(plat::StartProcess(StandIn(L"exit " + std::wstring(hex)), plat::Output::Inherit, true,
                                       process, error));
        EXPECT_EQ(error, 0u);
        EXPECT_NE(process.Id(), 0u);
        ASSERT_TRUE(process.Wait(30000));
        EXPECT_EQ(process.ExitCode(), code);
    }
}

TEST(WindowsProcess, MissingProgramReportsFileNotFound) {
    plat::Process process;
    uint32_t error = 0;
    EXPECT_FALSE(plat::StartProcess(L"NoSuchTool_4711.exe /x", plat::Output::Inherit, true, process, error));
    EXPECT_EQ(error, 2u);
    EXPECT_FALSE(process.IsValid());
}

TEST(WindowsProcess, CapturedReadsTimeOutWhileTheToolIsSilentAndEndWithIt) {
    plat::Process process;
    uint32_t error = 0;
    ASSERT_TRUE(plat::StartProcess(StandIn(L"hang"), plat::Output::Capture, true, process, error));
    std::string got;
    char buffer[64];
    while (got.find('\n') == std::string::npos) {
        const long n = process.ReadOutputFor(buffer, sizeof buffer, 30000);
        ASSERT_GT(n, 0);
        got.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_EQ(got, "started\n");
    EXPECT_EQ(process.ReadOutputFor(buffer, sizeof buffer, 200), plat::kReadTimedOut);
    EXPECT_EQ(process.ExitCode(), plat::kStillActive);
    ASSERT_TRUE(process.Terminate(300));
    ASSERT_TRUE(process.Wait(30000));
    EXPECT_EQ(process.ExitCode(), 300u);
    EXPECT_EQ(process.ReadOutputFor(buffer, sizeof buffer, 30000), 0); // every writer gone
}

TEST(WindowsProcess, WaitReturnsAtTheEndOrAtTheTimeout) {
    plat::Process sleeper;
    uint32_t error = 0;
    ASSERT_TRUE(plat::StartProcess(StandIn(L"hang"), plat::Output::Inherit, true, sleeper, error));
    EXPECT_EQ(plat::WaitForProcessOrMessage(&sleeper, 100), plat::WaitResult::Timeout);
    sleeper.Terminate(5);
    EXPECT_EQ(plat::WaitForProcessOrMessage(&sleeper, 30000), plat::WaitResult::ProcessEnded);
    EXPECT_EQ(plat::WaitForProcessOrMessage(nullptr, 10), plat::WaitResult::Timeout);
}

int dispatchedMessages = 0;

void DispatchAll() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        ++dispatchedMessages;
}

TEST(WindowsProcess, WaitWakesForTheThreadsMessagesWhileASourceIsSet) {
    MSG message;
    ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE); // the thread's queue exists from here on
    ASSERT_TRUE(::PostThreadMessageW(::GetCurrentThreadId(), WM_APP, 0, 0));
    // Looked at but left in the queue, as the window's Escape check does: it must still wake the wait.
    ASSERT_TRUE(::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));

    EXPECT_EQ(plat::WaitForProcessOrMessage(nullptr, 100), plat::WaitResult::Timeout)
        << "no window, no message";
    plat::MessageSource source{DispatchAll};
    plat::SetMessageSource(&source);
    EXPECT_EQ(plat::WaitForProcessOrMessage(nullptr, 10000), plat::WaitResult::Message);
    plat::DispatchPendingMessages();
    EXPECT_EQ(dispatchedMessages, 1);
    EXPECT_EQ(plat::WaitForProcessOrMessage(nullptr, 100), plat::WaitResult::Timeout);
    plat::SetMessageSource(nullptr);
    DispatchAll();
}

TEST_F(ToolRunners, ExecAndWaitGivesTheLow16BitsOrTheStartFailure) {
    EXPECT_EQ(ExecAndWait(StandIn(L"exit 0"), 3, false), 0);
    EXPECT_EQ(ExecAndWait(StandIn(L"exit 12345678"), 3, false), 0x5678);
    EXPECT_EQ(ExecAndWait(L"NoSuchTool_4711.exe", 3, false), 0x1002);
    const auto log = wintest::ReadUtf16File(package_ / L"debug.log");
    ASSERT_TRUE(log.has_value());
    EXPECT_NE(log->find(L"CreateProcess success, ProcessID="), std::wstring::npos);
    EXPECT_NE(log->find(L"(NoSuchTool_4711.exe) CreateProcess fail, ret=0x2h"), std::wstring::npos);
}

TEST_F(ToolRunners, RunAndCaptureCollectsBothStreamsInOrder) {
    const std::wstring text = RunAndCapture(StandIn(L"print 5000"));
    std::wstring expected;
    for (int i = 0; i < 5000; ++i) {
        if (i == 2500)
            expected += L"<stderr>\n";
        expected += static_cast<wchar_t>(L'a' + i % 26);
    }
    EXPECT_EQ(text, expected);
    EXPECT_EQ(RunAndCapture(L"NoSuchTool_4711.exe"), L"");
}

} // namespace

namespace {

// Programs planted under the names of the system's own, beside this test program (the folder a bare
// name is looked for first) and in its current folder; removed again at the end.
class PlantedSystemPrograms : public ::testing::Test {
  protected:
    void SetUp() override {
        ::GetCurrentDirectoryW(MAX_PATH, previous_);
        ::SetCurrentDirectoryW(current_.Path().c_str());
        for (const auto& folder : {BinFolder(), current_.Path()})
            for (const wchar_t* name : {L"powershell.exe", L"cmd.exe"})
                std::filesystem::copy_file(BinFolder() / L"planted_program.exe", folder / name,
                                           std::filesystem::copy_options::overwrite_existing);
    }
    void TearDown() override {
        ::SetCurrentDirectoryW(previous_);
        std::error_code ec;
        for (const wchar_t* name :
             {L"powershell.exe", L"cmd.exe", L"powershell.exe.planted", L"cmd.exe.planted"})
            std::filesystem::remove(BinFolder() / name, ec);
    }
    bool AnyTaken() const {
        for (const auto& folder : {BinFolder(), current_.Path()})
            for (const wchar_t* name : {L"powershell.exe.planted", L"cmd.exe.planted"})
                if (std::filesystem::exists(folder / name))
                    return true;
        return false;
    }

    wintest::ScratchFolder current_;
    wchar_t previous_[MAX_PATH] = {};
};

} // namespace

// The program runs elevated: PowerShell and the command interpreter come from the system folder,
// never from a program of the same name in its own folder or the current one.
TEST_F(PlantedSystemPrograms, SystemProgramsAreStartedFromTheSystemFolder) {
    EXPECT_FALSE(plat::SystemFolder().empty());
    RunAndCapture(PowerShellCommand(L"Get-ExecutionPolicy -Scope CurrentUser"));
    const std::wstring echoed = RunAndCapture(SystemCommand(L"cmd.exe", L"/c echo from the system"));
    EXPECT_NE(echoed.find(L"from the system"), std::wstring::npos);
    EXPECT_FALSE(AnyTaken());
    // Named bare, as before, the planted one is taken: the test can tell.
    RunAndCapture(L"cmd.exe /c echo bare");
    EXPECT_TRUE(AnyTaken());
}

// The command line and the batch line of the Thunderbolt power scripts, in a folder whose name has a
// blank and a letter beyond ASCII, run by the real command interpreter: the batch file finds its own
// folder whole.
TEST(WindowsSystemPrograms, BatchFileInAFolderWithBlanksAndLettersBeyondAscii) {
    wintest::ScratchFolder scratch;
    const auto folder = scratch / L"John Sm\u00EDth";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    // As the scripts' batch files are written: ASCII only, the folder named through %~dp0.
    wintest::WriteBytes(folder / L"probe.bat", "@\"" + plat::Narrow(SystemProgramPath(L"cmd.exe")) +
                                                   "\" /c echo [\"%~dp0probe.ps1\"]");
    const std::wstring out = RunAndCapture(
        SystemCommand(L"cmd.exe", L"/d /s /c \"\"" + (folder / L"probe.bat").wstring() + L"\"\""));
    EXPECT_NE(out.find(L"John Sm"), std::wstring::npos) << plat::Narrow(out);
    EXPECT_NE(out.find(L"th\\probe.ps1\"]"), std::wstring::npos) << plat::Narrow(out);
}
