// The entry routine: single instance, command words, options, log files and dock detection.
#include "harness.h"

#include <regex>

#include <unistd.h>

using namespace scenario;

namespace {

// Fixture for the entry tests: every test starts from a fresh simulated PC and program folder, and
// then reads the logs that the runs leave in that folder.
class Entry : public Sim {
  protected:
    void SetUp() override {
        Sim::SetUp();
        MakePc();
        MakePackage();
    }
    std::vector<std::string> DebugLog() const { return LogMessages(pkg / "debug.log"); }
    // Returns the last file that FilesEndingWith reports for the folder, or an empty path when no
    // run has moved its update log there; callers check empty() before reading it.
    fs::path UpdateLog(const fs::path& folder) const {
        const auto logs = FilesEndingWith(folder, "_UPDATE.log");
        return logs.empty() ? fs::path() : logs.back();
    }
};

// The exact text that an unknown command word prints; tests compare it whole, so any change of
// spacing or spelling must be made here too. The GUI-mode line has no newline and runs straight
// into the Command=1 line.
const char* const kUsage =
    "Incorrect parameters, usage:\n"
    "     Zentor_FwUpdate <command> <parameter>\n"
    "         <no parameter>: GUI mode"
    "         Command=1 :For Ondrix check firmware version.\n"
    "                    ret = 0, updat required.\n"
    "                    ret = 1, firmware is newest, no update required.\n"
    "         Command=2 : For Ondrix Firmware update.\n"
    "                    ret = 0, update scuuess.\n"
    "                    ret = 1, update fail.\n"
    "         Command=/v :Display Firmware information\n"
    "                    [/s] :log version without warning message.\n"
    "         Command=/u [/s] [/f] [/l] :update firmware if new version found.\n"
    "                    [/s] :update firmware without warning message.\n"
    "                    [/f] :force update firmware without warning message.\n"
    "                    [/l] :Log version infor to [dock name]+[MAC address]+[YYYYMMDD]+"
    "[Version].log \n"
    "         Command=/r [/s] :reset Dock.\n"
    "                    [/s] : reset dock without warning message.\n"
    "         Command=/forcereboot: reboot computer.\n"
    "                    Parameter=/silent: reboot computer without warning message.\n";

} // namespace

TEST_F(Entry, SecondInstanceIsRefusedWithoutALogLine) {
    // The first instance asks its question only after creating its reset log, so that file exists
    // by the time the second run is started.
    Background first = Start({"/r"}); // waits at its question while it holds the mutex
    // Polls at most 500 times, 20 ms apart (about 10 s), for the question to reach the first
    // instance's output; the test goes on either way.
    for (int i = 0; i < 500 && ReadFile(first.out).find("[Y/N]?") == std::string::npos; ++i)
        usleep(20000);
    // These counts are taken before the second run, so equal counts afterwards prove the refused
    // instance wrote to neither log.
    const size_t logBefore = DebugLog().size();
    const auto resetLogs = FilesEndingWith(pkg, "_RESET.log");
    ASSERT_EQ(resetLogs.size(), 1u);
    const size_t resetBefore = LogMessages(resetLogs.front()).size();

    const RunResult second = Run({"/v"});
    EXPECT_EQ(second.exitCode, 0x1001u);
    EXPECT_EQ(second.out, "Only one instance is allow!\n\r");
    EXPECT_EQ(DebugLog().size(), logBefore);
    EXPECT_EQ(LogMessages(resetLogs.front()).size(), resetBefore);

    // Answering "n" turns down the reset; the first instance still ends with 0.
    const RunResult done = Finish(first, "n\n");
    EXPECT_EQ(done.exitCode, 0u);
}

// Covers the known words and the unknown /x and /v2 alike: with the dock unplugged, the dock check
// fails before any word is interpreted.
TEST_F(Entry, WithoutTheDockEveryCommandWordFailsBeforeItsBody) {
    SimCmd({"unplug"});
    for (const char* word : {"1", "2", "/v", "/u", "/r", "/forcereboot", "/update2", "/x", "/v2"}) {
        // Removing debug.log before each word leaves only this run's messages, so log.back() is
        // this run's last message.
        fs::remove(pkg / "debug.log");
        const RunResult r = Run({word, "/s"});
        EXPECT_EQ(r.exitCode, 0x1001u) << word;
        EXPECT_TRUE(r.journalled) << word;
        EXPECT_EQ(r.out, "") << word;
        const auto log = DebugLog();
        ASSERT_FALSE(log.empty()) << word;
        EXPECT_EQ(log.back(), "Dock connection check fail") << word;
    }
    for (const std::string& line : Journal())
        EXPECT_EQ(line.find("restart requested"), std::string::npos);
}

TEST_F(Entry, UnknownWordsPrintTheUsageTextAndEndWithOne) {
    for (const char* word : {"/v2", "v", "01", "/silent"}) {
        const size_t logBefore = DebugLog().size();
        // Each word is run without /s, so an unknown word prints the usage on the console.
        const RunResult r = Run({word});
        EXPECT_EQ(r.exitCode, 1u) << word;
        EXPECT_EQ(r.out, kUsage) << word;
        // Detection ran and logged; the usage itself is not logged.
        const auto log = DebugLog();
        // Passing logBefore as the start index searches only the lines this run appended.
        EXPECT_EQ(Find(log, "Incorrect parameters", static_cast<int>(logBefore)), -1);
        EXPECT_EQ(Find(log, "OninitDialog", static_cast<int>(logBefore)), -1);
    }
}

// "/l" takes only a full path: "D:" and "logs" are refused with a message that has no line break.
// A folder that cannot be created fails with 0x1001, and the fourth case, with no /u, ends with
// 0x1001 and prints nothing.
TEST_F(Entry, LogFolderOptions) {
    struct Case {
        std::vector<std::string> args;
        uint32_t exit;
        std::string out;
    } cases[] = {
        {{"/u", "/l", "D:"}, 0x1001, "Please specify full path!"},
        {{"/u", "/l", "logs"}, 0x1001, "Please specify full path!"},
        {{"/u", "/s", "/l", "D:"}, 0x1001, "Please specify full path!"},
        {{"/s", "/l", "C:\\missing\\sub"}, 0x1001, ""},
        {{"/u", "/l", "C:\\missing\\sub", "/s"}, 0x1001, "Create Directory failure!\n\r"},
    };
    for (const Case& c : cases) {
        const RunResult r = Run(c.args);
        // args[2] labels each failure, so every case needs at least three arguments.
        EXPECT_EQ(r.exitCode, c.exit) << c.args[2];
        EXPECT_EQ(r.out, c.out) << c.args[2];
    }
    // No part of the nested folder may be left behind, and no run wrote an update log into the
    // program folder.
    EXPECT_FALSE(fs::exists(pc / "drive_c" / "missing"));
    EXPECT_TRUE(FilesEndingWith(pkg, "_UPDATE.log").empty());
}

TEST_F(Entry, UpdateLogMovesToTheDockFileInTheChosenFolder) {
    DockSet({"Mcu=1.30", "Pd1=3.4.10", "DpHub=1.10.000", "Tbt=60.10", "Audio=9.9.9", "UsbHub1=0999",
             "UsbHub2=0999"});
    const RunResult r = Run({"/u", "/s", "/l", "C:\\Fw.Logs"});
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    // "C:\Fw.Logs" in the arguments maps to drive_c/Fw.Logs in the simulated PC.
    const fs::path folder = pc / "drive_c" / "Fw.Logs";
    const fs::path updateLog = UpdateLog(folder);
    ASSERT_FALSE(updateLog.empty());
    // The folder keeps its point; only the base name's spaces and points become "-".
    EXPECT_EQ(updateLog.filename().string().rfind("Orvana-Thunderbolt-3-Dock_", 0), 0u);
    // Messages logged before OninitDialog stay in debug.log; from OninitDialog on, the run writes
    // to the dock's update log.
    const auto early = DebugLog();
    EXPECT_GE(Find(early, "start of tool"), 0);
    EXPECT_GE(Find(early, "Get MAC"), 0);
    EXPECT_EQ(Find(early, "OninitDialog"), -1);
    const auto late = LogMessages(updateLog);
    ASSERT_GE(late.size(), 3u);
    EXPECT_EQ(late[0], "---------------OninitDialog-------------\n");
    EXPECT_EQ(late[1], "Dock connection check");
    EXPECT_EQ(late[2], "-----------Cmd=5, update-------\n");
    const int end = Find(late, "-------end of tool, ret code=0000\n");
    ASSERT_GE(end, 0);
    // A message logged after the end line still goes to the update log, not back to debug.log.
    EXPECT_EQ(late[end + 1], "Enabling LAN...");

    // "/l" alone uses the program folder.
    const RunResult again = Run({"/u", "/s", "/l"});
    EXPECT_EQ(again.exitCode, 0u);
    // The second run writes into pkg; the first run's file is in Fw.Logs, so it cannot satisfy
    // this check.
    EXPECT_FALSE(UpdateLog(pkg).empty());
}

// /x is an unknown word and exits with 1, but the run still creates debug.log with its banner.
TEST_F(Entry, NewLogFileBytesAndTheBanner) {
    ASSERT_EQ(Run({"/x"}).exitCode, 1u);
    const std::string bytes = ReadFile(pkg / "debug.log");
    ASSERT_GE(bytes.size(), 48u);
    // A new file starts with the UTF-16 little-endian byte-order mark, followed by CR and LF as
    // two-byte units.
    EXPECT_EQ(bytes.substr(0, 6), std::string("\xFF\xFE\r\0\n\0", 6));
    const auto records = LogRecords(pkg / "debug.log");
    ASSERT_GE(records.size(), 7u);
    // The banner box is 84 characters wide: 1+82+1 for the blank row, and 1+29+13+40+1 for the
    // title row.
    EXPECT_EQ(records[0].message, std::string(84, '-'));
    EXPECT_EQ(records[1].message, "|" + std::string(82, ' ') + "|");
    EXPECT_EQ(records[2].message, "|" + std::string(29, ' ') + "start of tool" + std::string(40, ' ') + "|");
    EXPECT_EQ(records[5].message, std::string(46, '-') + "Begin of Tool" + std::string(50, '-'));
    EXPECT_EQ(records[6].message, "Dock connection checking...");
    // "YYYY/MM/DD HH:MM:SS" then " :".
    EXPECT_EQ(records[0].stamp.size(), 19u);
    // In "YYYY/MM/DD HH:MM:SS", index 4 is the first '/' and index 13 is the ':' after the hour.
    EXPECT_EQ(records[0].stamp[4], '/');
    EXPECT_EQ(records[0].stamp[13], ':');
}

TEST_F(Entry, DeleteLogStartsTheDebugLogAfterTheBeginLine) {
    ASSERT_EQ(Run({"/x"}).exitCode, 1u);
    ASSERT_EQ(Count(DebugLog(), "start of tool"), 1);
    ASSERT_EQ(Run({"/x"}).exitCode, 1u);
    EXPECT_EQ(Count(DebugLog(), "start of tool"), 2); // appended after the earlier run
    SetConfig("configuration", "DeleteLog", "1");
    ASSERT_EQ(Run({"/x"}).exitCode, 1u);
    const auto log = DebugLog();
    // With DeleteLog set, neither the banner nor the Begin line survives, so the file is cleared
    // after both are written and before detection logs its first message.
    EXPECT_EQ(Count(log, "start of tool"), 0);
    EXPECT_EQ(Count(log, "Begin of Tool"), 0);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "Dock connection checking...");
}

TEST_F(Entry, SpiFlashTargetsAreResetInTheWindowsDirectory) {
    // Only the values under [TargetID_U3] are set to 0; the [Misc] section and the CRLF line
    // endings are kept.
    WriteFile(pc / "drive_c" / "Windows" / "SpiFlash.ini",
              "[Misc]\r\nHideWindows=0\r\n[TargetID_U3]\r\n21090820=5\r\n2F7A307F=7\r\n");
    ASSERT_EQ(Run({"/x"}).exitCode, 1u);
    EXPECT_EQ(ReadFile(pc / "drive_c" / "Windows" / "SpiFlash.ini"),
              "[Misc]\r\nHideWindows=0\r\n[TargetID_U3]\r\n21090820=0\r\n2F7A307F=0\r\n");
    fs::remove(pc / "drive_c" / "Windows" / "SpiFlash.ini");
    // When the file is missing, it is created with just the target section and both keys at 0.
    ASSERT_EQ(Run({"/x"}).exitCode, 1u);
    EXPECT_EQ(ReadFile(pc / "drive_c" / "Windows" / "SpiFlash.ini"),
              "[TargetID_U3]\r\n21090820=0\r\n2F7A307F=0\r\n");
}

TEST_F(Entry, DetectionReadsHubRevisionsAndTheTitanRidgeController) {
    // ShowPCIDevice makes detection log the PCI devices it walks, which puts the controller's
    // "PCU" line directly before "Titan Ridge found".
    SetConfig("Configuration", "ShowPCIDevice", "1");
    const RunResult r = Run({"/v"});
    EXPECT_EQ(r.exitCode, 1u) << r.err;
    EXPECT_NE(r.out.find("UsbHub1 FW version =       0102"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("UsbHub2 FW version =       0102"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Tbt NVM FW version ="), std::string::npos);
    const auto log = DebugLog();
    const int titan = Find(log, "Titan Ridge found");
    ASSERT_GE(titan, 0);
    EXPECT_EQ(log[titan - 1].rfind("PCU", 0), 0u);
    EXPECT_NE(log[titan - 1].find("VEN_8086&DEV_15EF"), std::string::npos);
    EXPECT_GE(Count(log, "PCU0="), 1);

    // Revisions are taken in the order the hub devices are met; a single hub leaves UsbHub2 empty.
    SetMachine("Device.102", "HardwareID", "USB\\VID_2F7A&PID_307F&REV_0130");
    EXPECT_NE(Run({"/v"}).out.find("UsbHub1 FW version =       0102 [Need upgrade to       0103]\n"
                                   "UsbHub2 FW version =       0130\n"),
              std::string::npos);
    // With that section removed, only one hub is found, and the UsbHub2 column is printed blank
    // but still flagged for upgrade.
    RemoveMachineSection("Device.102");
    EXPECT_NE(Run({"/v"}).out.find("UsbHub2 FW version =            [Need upgrade to       0103]\n"),
              std::string::npos);

    // This setting stays in force for both runs below.
    SetConfig("Configuration", "SimulateNoneTbtHost", "1");
    const RunResult without = Run({"/V", "/s", "/x"});
    EXPECT_EQ(without.out, "\n"); // the PC's own adapter stands before the dock's
    const RunResult listed = Run({"/v"});
    // Without the host, the version listing drops the Tbt and Pd lines but keeps the other
    // devices, such as Audio.
    EXPECT_EQ(listed.out.find("Tbt NVM FW version"), std::string::npos);
    EXPECT_EQ(listed.out.find("Pd      FW version"), std::string::npos);
    EXPECT_NE(listed.out.find("Audio   FW version"), std::string::npos);
}

TEST_F(Entry, WithoutArgumentsOnAPcWithoutAScreenTheRunEndsAsAFrameworkFailure) {
    // Empty display variables leave the GUI mode, which runs when no arguments are given, with
    // nothing to open.
    extraEnv["DISPLAY"] = ""; // no desktop either
    extraEnv["WAYLAND_DISPLAY"] = "";
    const RunResult r = Run({});
    EXPECT_EQ(r.exitCode, 0x1001u);
    EXPECT_EQ(r.err, "");
    // Only two "\n\r" pairs are printed, and nothing goes to stderr.
    EXPECT_EQ(r.out, "\n\r\n\r");
    const auto log = DebugLog();
    const int fatal = Find(log, "Fatal Error: MFC initialization failed\n");
    ASSERT_GE(fatal, 0);
    // The end line follows the fatal error directly, so no dialog code and no detection ran in
    // between.
    EXPECT_EQ(log[fatal + 1], "-------end of tool----");
    EXPECT_EQ(Find(log, "OninitDialog"), -1);
    EXPECT_EQ(Find(log, "Dock connection checking..."), -1); // no detection without arguments
}

TEST_F(Entry, ShowLog2FileEchoesEveryLogLineOnTheConsoleAlsoWhenSilent) {
    // With ShowLog2File set, messages go to the console even with /s.
    SetConfig("Configuration", "ShowLog2File", "1");
    const RunResult r = Run({"/v2", "/s"});
    EXPECT_EQ(r.exitCode, 1u);
    // The first lines of a run come before the command line is read; they are echoed too.
    const std::string banner = std::string(84, '-');
    EXPECT_EQ(r.out.rfind(banner + "|" + std::string(82, ' ') + "|", 0), 0u) << r.out.substr(0, 200);
    // The echo adds no separator, so consecutive messages run together on the console.
    EXPECT_NE(r.out.find("Dock connection checking...Titan Ridge found"), std::string::npos);
    // Messages are printed as they are, without their time stamps.
    EXPECT_FALSE(std::regex_search(r.out, std::regex("[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9:]{8} :")));

    SetConfig("Configuration", "ShowLog2File", "0");
    // Turning the setting off again stops the echo.
    EXPECT_EQ(Run({"/v2", "/s"}).out.find("Dock connection checking"), std::string::npos);
}

TEST_F(Entry, PauseIsRequiredEndsAConsoleRunWithPauseUnlessSilent) {
    SetConfig("configuration", "PauseIsRequired", "1");
    // "n" turns down the reboot, and the "x" that follows is the key that answers the pause.
    RunResult r = Run({"/forcereboot"}, "n\nx");
    EXPECT_EQ(r.exitCode, 0u);
    // The pause prompt must come after the run's closing "\n\r\n\r".
    const size_t end = r.out.find("\n\r\n\r");
    ASSERT_NE(end, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Press any key to continue . . . ", end), std::string::npos) << r.out;
    // With /s, no pause is printed and no input is read.
    r = Run({"/forcereboot", "/s"});
    EXPECT_EQ(r.out.find("Press any key"), std::string::npos);
}
