// The tool runner as the updater's commands drive it: the framed log of a run, the time limit, start
// failures, the copies of the hub tools' DEBUG.LOG, the hub-tool run limit, the console progress dots
// and the waits for the files that tools leave.
#include "harness.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

using namespace scenario;

namespace {

const std::string kFoot = "|---------------------------------------------------|\n";
constexpr const char* kAudioRead = "FWUpdate.exe /check_version";
constexpr const char* kDpRead = "VmmDPTool.exe -v -s";
constexpr const char* kMcuRead = "HUBIspTool_NEW_RSVREAD_ONLY2_Silent.exe 40";
constexpr const char* kSpeedCheck = "HUBIspTool_NEW_CheckHubSpeed2_Silent.exe";

std::string Head(const std::string& cmd) {
    return "|---- " + cmd + " -------------|";
}

int FindExact(const std::vector<std::string>& log, const std::string& record, int from = 0) {
    for (size_t i = static_cast<size_t>(from < 0 ? 0 : from); i < log.size(); ++i)
        if (log[i] == record)
            return static_cast<int>(i);
    return -1;
}

// The records of the nth run of cmd: the line-end record before its head, then every record that
// starts with "|" up to the frame's foot.
std::vector<std::string> Frame(const std::vector<std::string>& log, const std::string& cmd, int nth = 0) {
    int at = -1;
    for (int n = 0; n <= nth; ++n) {
        at = FindExact(log, Head(cmd), at + 1);
        if (at < 0)
            return {};
    }
    std::vector<std::string> frame;
    if (at > 0)
        frame.push_back(log[static_cast<size_t>(at) - 1]);
    for (size_t i = static_cast<size_t>(at); i < log.size() && !log[i].empty() && log[i][0] == '|'; ++i) {
        frame.push_back(log[i]);
        if (log[i] == kFoot)
            break;
    }
    return frame;
}

// The number in a record "<prefix><number>...", or -1.
long NumberAfter(const std::string& record, const std::string& prefix) {
    if (record.rfind(prefix, 0) != 0 || record.size() == prefix.size())
        return -1;
    try {
        return std::stol(record.substr(prefix.size()));
    } catch (...) {
        return -1;
    }
}

std::string StateLine(unsigned code) {
    char text[32];
    std::snprintf(text, sizeof text, "|     state=0x%04x", code);
    return text;
}

const std::string kPidPrefix = "|     CreateProcess success, ProcessID=";

// What a run that ended with code leaves, after `running` reads that found the tool still running.
std::vector<std::string> EndedFrame(const std::string& cmd, long pid, int running, int code,
                                    const std::string& copy = "") {
    std::vector<std::string> frame = {"\n", Head(cmd), kPidPrefix + std::to_string(pid)};
    frame.insert(frame.end(), static_cast<size_t>(running), "|     state=0x0103");
    frame.push_back(StateLine(static_cast<unsigned>(code)));
    frame.push_back("|     RetCode= " + std::to_string(code));
    frame.push_back("|     Used " + std::to_string(running) + " seconds");
    if (!copy.empty())
        frame.push_back("|     generate " + copy);
    frame.push_back("|     ExecAndWait(" + cmd + "),ret=" + std::to_string(code));
    frame.push_back(kFoot);
    return frame;
}

class Runner : public Sim {
  protected:
    void SetUp() override {
        Sim::SetUp();
        MakePc();
        MakePackage();
    }

    std::vector<std::string> DebugLog() const { return LogMessages(pkg / "debug.log"); }

    // The USB2 filter driver already works: an MCU command then costs one speed check and its own run.
    void FilterReady() { DockSet({"U2FilterInstalled=1", "U2FilterLoaded=1"}); }

    // Index of the first journal line containing text, waiting up to seconds for it; -1 when it never came.
    int AwaitJournal(const std::string& text, int seconds) {
        for (int i = 0; i < seconds * 100; ++i) {
            const int at = Find(Journal(), text);
            if (at >= 0)
                return at;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    // Console dots written before the version listing of a "/v" run.
    static int LeadingDots(const std::string& out) {
        int dots = 0;
        for (char c : out.substr(0, out.find("Dock Name")))
            dots += c == '.';
        return dots;
    }
};

} // namespace

TEST_F(Runner, ToolThatEndsAtOnceLeavesTheFramedRecordsInOrder) {
    // A PC second lasts 200 ms here, so a tool with no run time of its own ends within the first wait.
    timeScale = "5";
    FilterReady();
    DockSet({"AudioRead.Time=0", "McuRead.Time=0", "SpeedCheck2.Time=0", "McuWrite.Time=0", "TbtEnum.Time=0",
             "DpRead.Time=0"});
    const RunResult r = Run({"/v", "/s"});
    EXPECT_TRUE(r.journalled);
    const auto log = DebugLog();

    const struct {
        const char* cmd;
        const char* copy;
    } cases[] = {
        {kAudioRead, ""},
        // The speed check made the first copy; the read is the second hub-tool run.
        {kMcuRead, "DEBUG_1.LOG"},
    };
    for (const auto& c : cases) {
        const auto frame = Frame(log, c.cmd);
        ASSERT_GE(frame.size(), 3u) << c.cmd;
        const long pid = NumberAfter(frame[2], kPidPrefix);
        EXPECT_GT(pid, 0) << frame[2];
        const int running = Count(frame, "|     state=0x0103");
        // A real process needs a few milliseconds to start: at most the first read finds it running.
        EXPECT_LE(running, 1) << c.cmd;
        EXPECT_EQ(frame, EndedFrame(c.cmd, pid, running, 0, c.copy)) << c.cmd;
    }
    // The audio reader goes on with the file its tool left.
    const int foot = FindExact(log, kFoot, FindExact(log, Head(kAudioRead)));
    ASSERT_GE(foot, 0);
    ASSERT_LT(static_cast<size_t>(foot) + 1, log.size());
    EXPECT_EQ(log[static_cast<size_t>(foot) + 1], "check FWUpdate.log file existence");
}

TEST_F(Runner, ToolStillRunningAtTwentyTimesItsExpectedSecondsGives259) {
    // The audio reader expects 10 seconds: the runner reads the tool's state 200 times and gives up.
    // The hang leaves room for a loaded host, where each of the runner's seconds overruns a little.
    timeScale = "500";
    FilterReady();
    const struct {
        const char* fault;
        bool outlivesUpdater;
    } cases[] = {
        {"AudioRead.Hang=1000", true},
        // Ends at once, but with the code that means "still running".
        {"AudioRead.ExitCode=259", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        MakePc();
        FilterReady();
        DockSet({c.fault});
        fs::remove(pkg / "debug.log");
        const size_t journalBefore = Journal().size();
        const RunResult r = Run({"/v", "/s"});
        EXPECT_TRUE(r.journalled);

        std::vector<std::string> expected = {"\n", Head(kAudioRead)};
        const auto frame = Frame(DebugLog(), kAudioRead);
        ASSERT_GE(frame.size(), 3u);
        expected.push_back(frame[2]);
        EXPECT_GT(NumberAfter(frame[2], kPidPrefix), 0) << frame[2];
        expected.insert(expected.end(), 200, "|     state=0x0103");
        expected.push_back("|     Used 200 seconds");
        expected.push_back("|     ExecAndWait(FWUpdate.exe /check_version),ret=259");
        expected.push_back(kFoot);
        EXPECT_EQ(frame, expected);

        // The runner does not stop the tool: with the hang it ends only after the updater did.
        const int toolEnd = AwaitJournal("FWUpdate.exe: exit code=", 20);
        ASSERT_GE(toolEnd, 0) << "the tool never ended";
        const int updaterEnd =
            Find(Journal(), "Zentor_FwUpdate: exit code=", static_cast<int>(journalBefore));
        ASSERT_GE(updaterEnd, 0);
        EXPECT_EQ(toolEnd > updaterEnd, c.outlivesUpdater);
        EXPECT_NE(Find(Journal(), c.outlivesUpdater ? "FWUpdate.exe: exit code=0x00000000"
                                                    : "FWUpdate.exe: exit code=0x00000103"),
                  -1);
    }
}

TEST_F(Runner, MissingToolIsAStartFailureWithThePlatformErrorCode) {
    FilterReady();
    fs::remove(pkg / "Audio" / "FWUpdate.exe");
    fs::remove(pkg / "MCU2" / "HUBIspTool_NEW_RSVREAD_ONLY2_Silent.exe");
    const RunResult r = Run({"/v", "/s"});
    EXPECT_TRUE(r.journalled);
    const auto log = DebugLog();

    // Nothing but the failure line: no state, no "Used", no copy, no foot.
    const std::vector<std::string> audio = {
        "\n", Head(kAudioRead), "|     (FWUpdate.exe /check_version) CreateProcess fail, ret=0x2h"};
    EXPECT_EQ(Frame(log, kAudioRead), audio);
    const int audioHead = FindExact(log, Head(kAudioRead));
    ASSERT_GE(audioHead, 0);
    EXPECT_EQ(log[static_cast<size_t>(audioHead) + 1], audio[2]);
    EXPECT_EQ(log[static_cast<size_t>(audioHead) + 2], "check FWUpdate.log file existence");

    // ExeVIA shows the runner's result 0x1002 and tries five times.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::vector<std::string> read = {
            "\n", Head(kMcuRead),
            "|     (HUBIspTool_NEW_RSVREAD_ONLY2_Silent.exe 40) CreateProcess fail, ret=0x2h",
            "|     ExeVIA 40=4098"};
        EXPECT_EQ(Frame(log, kMcuRead, attempt), read) << attempt;
    }
    EXPECT_TRUE(Frame(log, kMcuRead, 5).empty());

    // A run that never started is no hub-tool run: the next copy keeps its number.
    EXPECT_EQ(Count(log, "|     generate DEBUG_"), 2);
    EXPECT_NE(FindExact(log, "|     generate DEBUG_0.LOG"), -1);
    EXPECT_NE(FindExact(log, "|     generate DEBUG_1.LOG"), -1);
    EXPECT_EQ(ReadFile(pkg / "MCU2" / "DEBUG_1.LOG")
                  .rfind("HUBIspTool_NEW_RSVWRITE_ONLY2_Silent.exe (emulated)", 0),
              0u);
}

TEST_F(Runner, HubToolLogsAreCopiedInTheirFolderUnderRisingNumbers) {
    // The first "/v" installs the USB2 filter driver on its way to the MCU read-out.
    const struct {
        const char* folder;
        const char* tool;
    } firstRun[] = {
        {"MCU2", "HUBIspTool_NEW_CheckHubSpeed2_Silent.exe"},
        {"USB_HUB2", "HUBIspTool.exe"},
        {"MCU2/ReloadHub", "ReloadHalvet.exe"},
        {"MCU2", "HUBIspTool_NEW_CheckHubSpeed2_Silent.exe"},
        {"MCU2", "HUBIspTool_NEW_CheckHubSpeed2_Silent.exe"},
        {"MCU2", "HUBIspTool_NEW_RSVREAD_ONLY2_Silent.exe"},
        {"MCU2", "HUBIspTool_NEW_RSVWRITE_ONLY2_Silent.exe"},
    };
    const RunResult r = Run({"/v", "/s"});
    EXPECT_TRUE(r.journalled);
    const auto log = DebugLog();
    EXPECT_EQ(Count(log, "|     generate DEBUG_"), 7);
    int from = 0;
    for (int n = 0; n < 7; ++n) {
        const std::string name = "DEBUG_" + std::to_string(n) + ".LOG";
        const int at = FindExact(log, "|     generate " + name, from);
        EXPECT_GT(at, from) << name;
        from = at < 0 ? from : at;
        const std::string copy = ReadFile(pkg / firstRun[n].folder / name);
        EXPECT_EQ(copy.rfind(std::string(firstRun[n].tool) + " (emulated)", 0), 0u) << name << ": " << copy;
        for (const char* other : {"MCU2", "USB_HUB2", "MCU2/ReloadHub"}) {
            if (std::string(other) != firstRun[n].folder) {
                EXPECT_FALSE(fs::exists(pkg / other / name)) << other << "/" << name;
            }
        }
    }
    // Each copy is the DEBUG.LOG of its own run: the last one in a folder equals what the tool left.
    EXPECT_EQ(ReadFile(pkg / "MCU2" / "DEBUG_6.LOG"), ReadFile(pkg / "MCU2" / "DEBUG.LOG"));
    EXPECT_EQ(ReadFile(pkg / "USB_HUB2" / "DEBUG_1.LOG"), ReadFile(pkg / "USB_HUB2" / "DEBUG.LOG"));
    // Tools outside the hub family leave nothing copied.
    EXPECT_NE(FindExact(log, Head(kAudioRead)), -1);
    for (const char* folder : {"Audio", "DP_HUB", "TBT", "TBT/TBT_WHL", "USB_HUB3", "MCU3"})
        for (const fs::path& file : FilesEndingWith(pkg / folder, ".LOG"))
            EXPECT_NE(file.filename().string().rfind("DEBUG_", 0), 0u) << file;

    // The next process counts from 0 again and replaces the earlier copies; the filter driver now works.
    const RunResult again = Run({"/v", "/s"});
    EXPECT_TRUE(again.journalled);
    EXPECT_EQ(
        ReadFile(pkg / "MCU2" / "DEBUG_1.LOG").rfind("HUBIspTool_NEW_RSVREAD_ONLY2_Silent.exe (emulated)", 0),
        0u);
    EXPECT_EQ(ReadFile(pkg / "MCU2" / "DEBUG_2.LOG")
                  .rfind("HUBIspTool_NEW_RSVWRITE_ONLY2_Silent.exe (emulated)", 0),
              0u);
    EXPECT_EQ(ReadFile(pkg / "USB_HUB2" / "DEBUG_1.LOG").rfind("HUBIspTool.exe (emulated)", 0), 0u);
}

TEST_F(Runner, EightyFirstHubToolRunStillRunsTheToolButReturns4100) {
    // Every ExeVIA attempt whose USB2 check fails costs 16 hub-tool runs: a speed check, then five
    // passes of /AFD, ReloadHalvet.exe and another speed check. Five such attempts make exactly 80.
    // With 24 failed checks (four such attempts), the fifth attempt goes: check 1, install 2 (4 runs);
    // check 1, install 2 (4 runs); check 1, install 1 then 2 (7 runs); check 2 (the 80th run). The
    // reset command is then the 81st.
    std::string eightieth = "SpeedCheck2Codes=1";
    for (int i = 1; i < 24; ++i)
        eightieth += ",1";
    eightieth += ",1,2,1,2,1,1,2,2";
    const struct {
        std::string fault;
        int hubRuns;
        uint32_t exit;
    } cases[] = {
        // 80 runs and no reset command: the limit is not passed, so the dock is not taken as lost.
        {"SpeedCheck2.Fail=1", 80, 0},
        {eightieth, 81, 0x1001},
    };
    // Only the order of events matters here, not their timing: let the fixed waits pass quickly.
    timeScale = "2500";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        MakePc();
        DockSet({c.fault, "SpeedCheck2.Time=0", "Afd.Time=0", "Reload.Time=0", "McuWrite.Time=0"});
        fs::remove(pkg / "debug.log");
        const auto resetLogs = FilesEndingWith(pkg, "_RESET.log");
        for (const auto& f : resetLogs)
            fs::remove(f);
        const RunResult r = Run({"/r", "/s"});
        EXPECT_EQ(r.exitCode, c.exit);
        const auto logs = FilesEndingWith(pkg, "_RESET.log");
        ASSERT_EQ(logs.size(), 1u);
        const auto log = LogMessages(logs.front());

        EXPECT_EQ(Count(log, "|     generate DEBUG_"), c.hubRuns);
        EXPECT_EQ(Count(log, "|     ExecAndWait("), 80);
        EXPECT_EQ(Count(log, ",ret=4100"), 0);
        const bool reset = Find(Journal(), "MCU command 43 1: dock reset") >= 0;
        EXPECT_EQ(reset, c.hubRuns == 81);
        if (c.hubRuns == 80) {
            EXPECT_EQ(Find(log, "RESET dock timout"), -1);
            EXPECT_EQ(Find(log, "RSVWRITE_ONLY2_Silent.exe 43 1"), -1);
            EXPECT_EQ(FindExact(log, "Wait 30 seconds"), static_cast<int>(Find(log, "end of ExeVIA")) + 1);
            continue;
        }
        // The tool ran and its log was copied; then the runner gave up its result at once.
        const auto frame = Frame(log, "HUBIspTool_NEW_RSVWRITE_ONLY2_Silent.exe 43 1");
        ASSERT_GE(frame.size(), 4u);
        const std::vector<std::string> tail(frame.end() - 3, frame.end());
        EXPECT_EQ(tail[0].rfind("|     Used ", 0), 0u) << tail[0];
        EXPECT_EQ(tail[1], "|     generate DEBUG_80.LOG");
        EXPECT_EQ(tail[2], "|     ExeVIA 43=4100");
        EXPECT_EQ(Count(frame, "|     RetCode= 0"), 1);
        EXPECT_EQ(Count(frame, kFoot), 0);
        EXPECT_EQ(ReadFile(pkg / "MCU2" / "DEBUG_80.LOG")
                      .rfind("HUBIspTool_NEW_RSVWRITE_ONLY2_Silent.exe (emulated)", 0),
                  0u);
        const int lost = FindExact(log, "RESET dock timout, maybe dock lost!");
        EXPECT_GT(lost, FindExact(log, "|     ExeVIA 43=4100"));
        EXPECT_EQ(FindExact(log, "Wait 30 seconds"), -1);
        // The dock restarts on its own; let its restart finish before the PC goes away.
        EXPECT_GE(AwaitJournal("dock back on the bus", 20), 0);
    }
}

TEST_F(Runner, ConsoleRunShowsADotEveryThirtySecondsOfAToolRun) {
    // A PC second lasts 20 ms here. On a loaded host the runner's seconds overrun a little, so the tool
    // runs 112 seconds (110 + its 2), aiming at iterations 0, 30, 60 and 90 with room either side.
    timeScale = "50";
    FilterReady();
    DockSet({"DpRead.Hang=110"});
    const RunResult r = Run({"/v"});
    EXPECT_TRUE(r.journalled);
    const auto log = DebugLog();
    const auto dp = Frame(log, kDpRead);
    ASSERT_GE(dp.size(), 4u);
    EXPECT_EQ(dp[dp.size() - 2], "|     ExecAndWait(VmmDPTool.exe -v -s),ret=0");
    const long used = NumberAfter(dp[dp.size() - 3], "|     Used ");
    // The DP tool was found running at iterations 0 to used - 1: one dot at each multiple of 30.
    ASSERT_GE(used, 61) << dp[dp.size() - 3];
    ASSERT_LT(used, 200) << dp[dp.size() - 3];
    const int dpDots = static_cast<int>((used - 1) / 30 + 1);
    if (used >= 91 && used <= 119)
        EXPECT_EQ(dpDots, 4);
    else
        std::cerr << "host too slow for the four-dot case: the DP tool took " << used << " iterations\n";
    // Every other tool still ran at the first read and ended within 30 seconds: one dot each.
    int runs = 0;
    for (const auto& record : log)
        runs += record.rfind(kPidPrefix, 0) == 0;
    EXPECT_EQ(LeadingDots(r.out), runs - 1 + dpDots) << r.out;

    // Silent: no dot at all, whatever the iterations; the precise timing no longer matters.
    timeScale = "1000";
    fs::remove(pkg / "debug.log");
    const RunResult silent = Run({"/v", "/s"});
    EXPECT_TRUE(silent.journalled);
    EXPECT_EQ(LeadingDots(silent.out), 0) << silent.out;
    const auto quiet = Frame(DebugLog(), kDpRead);
    ASSERT_GE(quiet.size(), 4u);
    EXPECT_GE(NumberAfter(quiet[quiet.size() - 3], "|     Used "), 31);
}

TEST_F(Runner, WaitForFileGivesUpAfterTwentyFiveTries) {
    FilterReady();
    DockSet({"AudioRead.File=none"});
    const RunResult r = Run({"/v", "/s"});
    EXPECT_TRUE(r.journalled);
    const auto log = DebugLog();
    const int check = FindExact(log, "check FWUpdate.log file existence");
    ASSERT_GE(check, 0);
    ASSERT_GT(log.size(), static_cast<size_t>(check) + 26);
    for (int retry = 0; retry < 25; ++retry)
        EXPECT_EQ(log[static_cast<size_t>(check + 1 + retry)],
                  "FWUpdate.log not exist, retry=" + std::to_string(retry));
    EXPECT_EQ(Find(log, "not exist", check + 26), -1);
    EXPECT_EQ(Find(log, "be genarated", check), -1);
    EXPECT_EQ(Find(log, "Audio firmware version="), -1);
}

TEST_F(Runner, WaitForFileTakesALateFileOnlyOnceItsWriterLetsGo) {
    // Retries come every 20 ms here, slow enough for the test to act as the late writer.
    timeScale = "10";
    FilterReady();
    DockSet({"AudioRead.File=none", "AudioRead.Time=0", "McuRead.Time=0", "SpeedCheck2.Time=0",
             "McuWrite.Time=0", "TbtEnum.Time=0", "DpRead.Time=0"});
    Background run = Start({"/v", "/s"});
    const auto waitFor = [&](const std::string& text) {
        for (int i = 0; i < 2000; ++i) {
            if (Find(DebugLog(), text) >= 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    };
    const bool checking = waitFor("check FWUpdate.log file existence");
    // The file is there but held without sharing, as a tool that has not closed it yet.
    const fs::path file = pkg / "Audio" / "FWUpdate.log";
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0);
    const bool locked = fd >= 0 && flock(fd, LOCK_EX) == 0;
    const std::string text = "TOOL_VERSION = 2.3.1\r\nCURRENT_VERSION = 7.7.7\r\n";
    EXPECT_EQ(fd >= 0 ? write(fd, text.data(), text.size()) : -1, static_cast<ssize_t>(text.size()));
    const int heldFrom = Count(DebugLog(), "FWUpdate.log not exist, retry=");
    const bool seenWhileHeld = waitFor("FWUpdate.log not exist, retry=" + std::to_string(heldFrom + 2));
    if (fd >= 0)
        close(fd);
    const RunResult r = Finish(run);
    ASSERT_TRUE(checking);
    ASSERT_TRUE(locked);
    EXPECT_TRUE(seenWhileHeld);
    EXPECT_TRUE(r.journalled);

    const auto log = DebugLog();
    const int check = FindExact(log, "check FWUpdate.log file existence");
    ASSERT_GE(check, 0);
    int retries = 0;
    while (static_cast<size_t>(check + 1 + retries) < log.size() &&
           log[static_cast<size_t>(check + 1 + retries)] ==
               "FWUpdate.log not exist, retry=" + std::to_string(retries))
        ++retries;
    EXPECT_GE(retries, heldFrom + 3);
    EXPECT_LT(retries, 25);
    ASSERT_LT(static_cast<size_t>(check + 1 + retries), log.size());
    EXPECT_EQ(log[static_cast<size_t>(check + 1 + retries)], "FWUpdate.log be genarated");
    // The reader took the file that came late.
    EXPECT_NE(FindExact(log, "Audio firmware version=7.7.7"), -1);
}
