// The version check against the emulated dock: "1", the "/v" listing and its report file, the
// readers' failures and the update plan they leave.
#include "harness.h"

#include <algorithm>
#include <cstdio>
#include <regex>

using namespace scenario;

namespace {

// A package that declares exactly what the dock of a new PC holds.
const std::vector<std::string> kDockAsIs = {"UsbHub1=0102", "UsbHub2=0102",   "Mcu=1.20",  "Pd1=1.2.03",
                                            "Pd2=1.2.03",   "DpHub=1.02.003", "Tbt=43.00", "Audio=1.0.5"};
const char* const kMac = "8C-AE-4C-D1-52-07";

// Returns a copy of versions in which each change replaces the entry with the same key, for
// example {"Audio=1.0.6"} turns "Audio=1.0.5" into "Audio=1.0.6". A change whose key is in no
// entry is dropped, not appended.
std::vector<std::string> With(std::vector<std::string> versions, const std::vector<std::string>& changes) {
    for (const std::string& change : changes) {
        // The key keeps its '=', so "UsbHub1=" matches only the "UsbHub1=" entry and not a longer
        // name that starts the same way. A change without '=' gives find() == npos, npos + 1 wraps
        // to 0, the key is empty, and every entry is replaced.
        const std::string key = change.substr(0, change.find('=') + 1);
        for (std::string& v : versions)
            if (v.rfind(key, 0) == 0)
                v = change;
    }
    return versions;
}

// One version line: the current text and, when marked, the package text.
std::string Line(const char* text, const std::string& current, const std::string& package = "") {
    // Lines longer than 127 characters are cut by snprintf. The labels below stay well short of
    // that.
    char buffer[128];
    // The format holds one %10s, so the current text is right-aligned in ten columns: "43.00" gets
    // five leading spaces.
    std::snprintf(buffer, sizeof buffer, text, current.c_str());
    std::string line = buffer;
    // An empty package text means the line carries no upgrade mark, so a marked line cannot be
    // built with an empty package text.
    if (!package.empty()) {
        // Example: current "43.00" and package "44.00" give "Tbt NVM FW version =      43.00 [Need
        // upgrade to      44.00]".
        std::snprintf(buffer, sizeof buffer, " [Need upgrade to %10s]", package.c_str());
        line += buffer;
    }
    return line + "\n";
}
// Each helper fixes one component's label as the listing prints it. The labels share one width so
// the values line up. The listing has a single Pd line even though the package declares Pd1 and
// Pd2.
std::string TbtLine(const std::string& c, const std::string& p = "") {
    return Line("Tbt NVM FW version = %10s", c, p);
}
std::string PdLine(const std::string& c, const std::string& p = "") {
    return Line("Pd      FW version = %10s", c, p);
}
std::string Hub1Line(const std::string& c, const std::string& p = "") {
    return Line("UsbHub1 FW version = %10s", c, p);
}
std::string Hub2Line(const std::string& c, const std::string& p = "") {
    return Line("UsbHub2 FW version = %10s", c, p);
}
std::string McuLine(const std::string& c, const std::string& p = "") {
    return Line("MCU     FW version = %10s", c, p);
}
std::string DpLine(const std::string& c, const std::string& p = "") {
    return Line("DpHub   FW version = %10s", c, p);
}
std::string AudioLine(const std::string& c, const std::string& p = "") {
    return Line("Audio   FW version = %10s", c, p);
}

// The two lines that open both the "/v" listing and the report file.
std::string Identity() {
    return std::string("Dock Name = Orvana Thunderbolt 3 Dock\nMAC Address = ") + kMac + "\n";
}

// Puts '\r' before every '\n', so "a\nb\n" becomes "a\r\nb\r\n". The report files are compared in
// this form. Text that already holds "\r\n" would get "\r\r\n".
std::string CrLf(const std::string& text) {
    std::string out;
    for (char ch : text) {
        if (ch == '\n')
            out += '\r';
        out += ch;
    }
    return out;
}

// The folder as the updater names it: the host's root is drive Z:.
std::string WindowsPath(const fs::path& path) {
    // Example: "/tmp/x/pkg1" becomes "Z:\tmp\x\pkg1". The path is expected to be absolute, so it
    // starts with '/'.
    std::string text = "Z:" + path.string();
    for (char& ch : text)
        if (ch == '/')
            ch = '\\';
    return text;
}

class VersionCheck : public Sim {
  protected:
    void SetUp() override {
        Sim::SetUp();
        // A busy host must not push a tool past the updater's time limits, which would change the
        // read-outs these tests look at.
        timeScale = "250";
        // Every test starts from a fresh emulated PC.
        MakePc();
    }

    // A fresh package folder, so that each run's log files stand alone.
    void NewPackage(const std::vector<std::string>& versions) {
        // The counter goes up before use, so the first folder is "pkg1". The folder name then
        // serves as the label of a failing case.
        pkg = base / ("pkg" + std::to_string(++packages_));
        // An empty list gives the package in which, as the expectations below show, every
        // component is newer than the dock.
        MakePackage(versions);
    }

    // The debug log lives in the package folder, which is why NewPackage keeps each run's lines
    // apart.
    std::vector<std::string> DebugLog() const { return LogMessages(pkg / "debug.log"); }
    std::vector<std::string> UpdateLog() const {
        const auto logs = FilesEndingWith(pkg, "_UPDATE.log");
        // With no report or with several, an empty list is returned, so every Find on it gives -1
        // and the expectations fail instead of reading an arbitrary file.
        return logs.size() == 1 ? LogMessages(logs.front()) : std::vector<std::string>{};
    }

    // "/v" prints the line end of the PC's own adapter and a dot per tool run before the listing,
    // and the end sequence's "\n\r\n\r" after it. Returns what stands between, from the "\r".
    static std::string Listing(const std::string& out) {
        // Example: "\n..\rDock Name = ...\n\r\n\r" gives start = 3. Byte 0 must be '\n', and the
        // first byte after it that is not a dot must be that '\r'.
        const size_t start = out.find('\r');
        if (start == std::string::npos || out.compare(0, 1, "\n") != 0 ||
            out.find_first_not_of('.', 1) != start)
            return "unexpected start: " + out;
        const std::string end = "\n\r\n\r";
        // The size check stops the leading '\r' from being one of the end sequence's own bytes, so
        // at least that '\r' is returned.
        if (out.size() < start + 1 + end.size() || out.compare(out.size() - end.size(), end.size(), end) != 0)
            return "unexpected end: " + out;
        // The result keeps the leading '\r', which is why every expected listing starts with "\r".
        return out.substr(start, out.size() - start - end.size());
    }

    // Replaces the Thunderbolt enumeration tool by one that leaves the given VER line.
    void TbtToolWrites(const std::string& verLine) {
        // The replacement is a shell script that writes EnumUpdatableDevices.log with the lines
        // "[ZENTOR]" and "ID=0x15EF" and then the given VER line.
        const fs::path tool = pkg / "TBT" / "FwUpdateCmd.exe";
        fs::remove(tool);
        // The doubled backslashes reach the script as \r\n, which printf turns into CR LF line
        // ends.
        WriteFile(tool, "#!/bin/sh\nprintf '[ZENTOR]\\r\\nID=0x15EF\\r\\n" + verLine +
                            "\\r\\n' > EnumUpdatableDevices.log\n");
        // fs::permissions replaces the mode by default, leaving read, write and execute for the
        // owner only, which makes the script runnable.
        fs::permissions(tool, fs::perms::owner_all);
    }

    // Counts the journal entries from index from onward that contain the text. This lets a test
    // count only what one run added to a journal that grows across runs. It returns 0 when from is
    // at or past the end.
    int JournalCount(size_t from, const std::string& text) const {
        const auto journal = Journal();
        int n = 0;
        for (size_t i = from; i < journal.size(); ++i)
            if (journal[i].find(text) != std::string::npos)
                ++n;
        return n;
    }

    // Source of the folder numbers used by NewPackage.
    int packages_ = 0;
};

} // namespace

TEST_F(VersionCheck, ServiceCheckExitCodeSaysWhetherAnUpdateIsRequired) {
    // A null switchReturnCode leaves the SwitchReturnCode key unset. The cases show that only the
    // value "1" swaps the exit codes, so "Update required." then exits 0 and "Update is not
    // required." exits 1. The log lines stay as they are.
    struct Case {
        std::vector<std::string> package;
        const char* switchReturnCode;
        uint32_t exit;
        const char* lastLine;
    } cases[] = {
        {{}, nullptr, 1, "Update required."},                                   // every component newer
        {With(kDockAsIs, {"Audio=1.0.6"}), "0", 1, "Update required."},         // one component newer
        {kDockAsIs, nullptr, 0, "Update is not required."},                     // nothing newer
        {With(kDockAsIs, {"Mcu=1.1f"}), nullptr, 0, "Update is not required."}, // older: no rollback
        {{}, "1", 0, "Update required."},
        {kDockAsIs, "1", 1, "Update is not required."},
        {kDockAsIs, "2", 0, "Update is not required."}, // only exactly 1 swaps
    };
    for (const Case& c : cases) {
        NewPackage(c.package);
        if (c.switchReturnCode)
            SetConfig("configuration", "SwitchReturnCode", c.switchReturnCode);
        // The argument "1" selects the service check.
        const RunResult r = Run({"1"});
        const std::string label = pkg.filename().string();
        EXPECT_EQ(r.exitCode, c.exit) << label << r.err;
        const auto log = UpdateLog();
        EXPECT_GE(Find(log, c.lastLine), 0) << label;
        // The "no firmware update required." line appears exactly when the last line is not
        // "Update required.", whatever the swapped exit code says.
        EXPECT_EQ(Find(log, "no firmware update required.") >= 0,
                  std::string(c.lastLine) != "Update required.")
            << label;
        // The tool's end line shows the exit code in four digits, for example "ret code=0001".
        // Prefixing "000" fits only because the codes here are single digits.
        EXPECT_GE(Find(log, "-------end of tool, ret code=000" + std::to_string(c.exit)), 0) << label;
    }
}

TEST_F(VersionCheck, ListingWithTheTitanRidgeControllerMarksWhatTheDockNeeds) {
    // Pd2, UsbHub1 and Mcu stay equal to the dock, so their lines must stay unmarked.
    NewPackage(
        With(kDockAsIs, {"Tbt=44.00", "Pd1=1.2.04", "UsbHub2=0103", "DpHub=1.02.004", "Audio=1.0.10"}));
    const RunResult r = Run({"/v"});
    EXPECT_EQ(r.exitCode, 1u) << r.err;
    // The Pd line shows Pd1, so Pd1's new version is the one marked.
    EXPECT_EQ(Listing(r.out), "\r" + Identity() + TbtLine("43.00", "44.00") + PdLine("1.2.03", "1.2.04") +
                                  Hub1Line("0102") + Hub2Line("0102", "0103") + McuLine("1.20") +
                                  DpLine("1.02.003", "1.02.004") + AudioLine("1.0.5", "1.0.10"));
    EXPECT_TRUE(FilesEndingWith(pkg, "_VERSION.log").empty()); // only "/l" writes the report

    // A second package equal to the dock gives the same seven lines without marks, and exit code
    // 0.
    NewPackage(kDockAsIs);
    const RunResult current = Run({"/v"});
    EXPECT_EQ(current.exitCode, 0u);
    EXPECT_EQ(Listing(current.out), "\r" + Identity() + TbtLine("43.00") + PdLine("1.2.03") +
                                        Hub1Line("0102") + Hub2Line("0102") + McuLine("1.20") +
                                        DpLine("1.02.003") + AudioLine("1.0.5"));
    EXPECT_GE(Find(DebugLog(), "no firmware update required."), 0);
}

TEST_F(VersionCheck, ListingWithoutTheControllerHasFiveVersionLines) {
    // Only the five components reachable without the controller are listed. The package is newer
    // in all of them, so each line is marked.
    const std::string expected = "\r" + Identity() + Hub1Line("0102", "0103") + Hub2Line("0102", "0103") +
                                 McuLine("1.20", "1.21") + DpLine("1.02.003", "1.02.004") +
                                 AudioLine("1.0.5", "1.0.6");
    // The two ways of losing the controller are removing the machine's Device.104 section or
    // setting the SimulateNoneTbtHost key.
    for (const bool removeDevice : {true, false}) {
        // The PC is rebuilt on each pass, so the section removed on the first pass is present
        // again for the second.
        MakePc();
        NewPackage({}); // Tbt and Pd1 newer as well
        if (removeDevice)
            RemoveMachineSection("Device.104");
        else
            SetConfig("Configuration", "SimulateNoneTbtHost", "1");
        const RunResult r = Run({"/v"});
        EXPECT_EQ(r.exitCode, 1u) << removeDevice;
        EXPECT_EQ(Listing(r.out), expected) << removeDevice;
        const auto log = DebugLog();
        // The key hides a controller that detection still finds.
        EXPECT_EQ(Find(log, "Titan Ridge found") >= 0, !removeDevice);
        EXPECT_EQ(Find(log, "Read TBT frimware version"), -1) << removeDevice;
        // The comparison numbered n=5 is the Thunderbolt one, as the log line checked in the NVM
        // test shows.
        EXPECT_EQ(Find(log, "CompareVersionIfUpdateRequird, n=5"), -1) << removeDevice;
        EXPECT_EQ(Find(log, "CompareVersionIfUpdateRequird, n=7"), -1) << removeDevice;
        EXPECT_EQ(Find(log, "PD firmware update is required!"), -1) << removeDevice;
        EXPECT_EQ(Find(log, "TBT NVM update is required!"), -1) << removeDevice;
        // A missing controller is not a reader failure: the status stays 0x0000, unlike the 0x8040
        // of a failed Thunderbolt enumeration.
        EXPECT_GE(Find(log, "Read status=0x0000"), 0) << removeDevice;
    }
}

TEST_F(VersionCheck, ForceKeysWithoutTheControllerLeaveThunderboltAndPdAlone) {
    struct Case {
        const char* key;
        uint32_t exit;
        const char* forceLine; // nullptr: the key does nothing
    } cases[] = {
        {"ForceUpdate_All", 1, "Force update all firmwares!!!"},
        {"ForceUpdate_Tbt", 0, nullptr},
    };
    // Without the controller, ForceUpdate_All still marks the five reachable components and exits
    // 1. ForceUpdate_Tbt has nothing to act on, so the run ends with exit 0.
    for (const Case& c : cases) {
        NewPackage(kDockAsIs);
        SetConfig("Configuration", "SimulateNoneTbtHost", "1");
        SetConfig("configuration", c.key, "1");
        const RunResult r = Run({"/v"});
        EXPECT_EQ(r.exitCode, c.exit) << c.key;
        const auto log = DebugLog();
        if (c.forceLine) {
            // All five components the PC can reach are marked, Thunderbolt and PD are not.
            EXPECT_EQ(Listing(r.out), "\r" + Identity() + Hub1Line("0102", "0102") +
                                          Hub2Line("0102", "0102") + McuLine("1.20", "1.20") +
                                          DpLine("1.02.003", "1.02.003") + AudioLine("1.0.5", "1.0.5"))
                << c.key;
            EXPECT_GE(Find(log, c.forceLine), 0) << c.key;
            EXPECT_EQ(Find(log, "no firmware update required."), -1) << c.key;
            EXPECT_GE(Find(log, "Update required."), 0) << c.key;
        } else {
            EXPECT_EQ(Find(log, "Force update TBT+PD firmware"), -1) << c.key;
            EXPECT_GE(Find(log, "no firmware update required."), 0) << c.key;
            EXPECT_GE(Find(log, "Update is not required."), 0) << c.key;
        }
        // Neither key brings back the Thunderbolt or PD line when the controller is hidden.
        EXPECT_EQ(r.out.find("Tbt NVM"), std::string::npos) << c.key;
        EXPECT_EQ(r.out.find("Pd      FW"), std::string::npos) << c.key;
    }

    // With the controller the same key marks all seven.
    NewPackage(kDockAsIs);
    // This new package folder gets only ForceUpdate_All and not the SimulateNoneTbtHost key of the
    // loop, so the controller is found again.
    SetConfig("configuration", "ForceUpdate_All", "1");
    const RunResult all = Run({"/v"});
    EXPECT_EQ(all.exitCode, 1u);
    // Every line is marked although each package text equals the current one, which shows that the
    // mark comes from the key and not from a comparison.
    EXPECT_EQ(Listing(all.out), "\r" + Identity() + TbtLine("43.00", "43.00") + PdLine("1.2.03", "1.2.03") +
                                    Hub1Line("0102", "0102") + Hub2Line("0102", "0102") +
                                    McuLine("1.20", "1.20") + DpLine("1.02.003", "1.02.003") +
                                    AudioLine("1.0.5", "1.0.5"));
}

TEST_F(VersionCheck, SilentReportPrintsOnlyWhereItWroteTheFile) {
    // Every component is newer, so the report's seven lines are all marked.
    NewPackage({});
    // Slow enough that the identity taken again for the report gets a later time stamp.
    timeScale = "100";
    // Slows the dock's audio read, which stretches the run so that the two time stamps compared at
    // the end can differ.
    DockSet({"AudioRead.Time=105"});
    // "/s" silences the listing, and "/l" without a folder writes the report into the package
    // folder.
    const RunResult r = Run({"/v", "/s", "/l"});
    EXPECT_EQ(r.exitCode, 1u) << r.err;
    const auto reports = FilesEndingWith(pkg, "_VERSION.log");
    ASSERT_EQ(reports.size(), 1u) << r.out;
    const std::string name = reports.front().filename().string();
    std::smatch match;
    // The dock name has its spaces turned into hyphens, followed by the MAC and a stamp of
    // fourteen digits. The stamp is captured for the check at the end.
    ASSERT_TRUE(std::regex_match(
        name, match,
        std::regex(std::string("Orvana-Thunderbolt-3-Dock_") + kMac + "_([0-9]{14})_VERSION\\.log")))
        << name;
    // One line end per identity lookup (the PC's own adapter comes first) around the line.
    EXPECT_EQ(r.out, "\nLog to " + WindowsPath(pkg) + "\\" + name + "\n");
    // The report holds all seven lines with CR LF ends, although the console showed none of them.
    EXPECT_EQ(ReadFile(reports.front()),
              CrLf(Identity() + TbtLine("43.00", "44.00") + PdLine("1.2.03", "1.2.04") +
                   Hub1Line("0102", "0103") + Hub2Line("0102", "0103") + McuLine("1.20", "1.21") +
                   DpLine("1.02.003", "1.02.004") + AudioLine("1.0.5", "1.0.6")));
    // The file is the one the line names, from the first lookup, though the second one is later.
    std::vector<std::string> lookups;
    // The stamp of each "Get MAC" record is reduced to its digits so that it can be compared, as a
    // string, with the stamp in the file name.
    for (const LogRecord& record : LogRecords(pkg / "debug.log"))
        if (record.message == "Get MAC")
            lookups.push_back(std::regex_replace(record.stamp, std::regex("[^0-9]"), ""));
    // There is one lookup for the console start and one for the report.
    ASSERT_EQ(lookups.size(), 2u);
    // The name's stamp is no earlier than the first lookup and earlier than the second, so it was
    // taken at the first lookup.
    EXPECT_LE(lookups[0], match[1].str());
    EXPECT_LT(match[1].str(), lookups[1]);
}

TEST_F(VersionCheck, ReportInAChosenFolderWithoutTheController) {
    NewPackage(kDockAsIs);
    SetConfig("Configuration", "SimulateNoneTbtHost", "1");
    // The report goes into a folder given after "/l", written as a Windows path.
    const RunResult r = Run({"/v", "/l", "C:\\Fw.Logs"});
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    // Drive C: of the emulated PC lives under pc/drive_c.
    const fs::path folder = pc / "drive_c" / "Fw.Logs";
    const auto reports = FilesEndingWith(folder, "_VERSION.log");
    ASSERT_EQ(reports.size(), 1u) << r.out;
    const std::string name = reports.front().filename().string();
    // The name must start with the dock name and MAC, as in the silent test. The stamp is not
    // checked here.
    EXPECT_EQ(name.rfind(std::string("Orvana-Thunderbolt-3-Dock_") + kMac + "_", 0), 0u) << name;
    const std::string body = Identity() + Hub1Line("0102") + Hub2Line("0102") + McuLine("1.20") +
                             DpLine("1.02.003") + AudioLine("1.0.5");
    // Not silent: the listing, the line naming the file, the second lookup's line end, the end sequence.
    const std::string tail = "\r" + body + "Log to C:\\Fw.Logs\\" + name + "\n\n\r\n\r";
    // Guards substr against an output shorter than the expected tail.
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    const std::string report = ReadFile(reports.front());
    EXPECT_EQ(report, CrLf(body));
    // Seven line ends: the two identity lines and the five version lines.
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 7);
}

TEST_F(VersionCheck, DpHubZeroReadingsArePowerCycledThreeTimesAtMost) {
    // zeroReadings is how many DP hub reads in a row return 0.00.000. With 1 or 3 the retries
    // recover the real version. With 4 the three retries are used up, status bit 0x0004 is set,
    // and the line shows 0.00.000 marked for 1.02.003.
    struct Case {
        int zeroReadings;
        uint32_t exit;
        const char* status;
        std::string dpLine;
    } cases[] = {
        {1, 0, "Read status=0x0000", DpLine("1.02.003")},
        {3, 0, "Read status=0x0000", DpLine("1.02.003")},
        {4, 1, "Read status=0x8004", DpLine("0.00.000", "1.02.003")},
    };
    for (const Case& c : cases) {
        NewPackage(kDockAsIs);
        DockSet({"DpZeroReadings=" + std::to_string(c.zeroReadings)});
        // The journal is shared across runs, so only entries after this index belong to this run.
        const size_t journalBefore = Journal().size();
        const RunResult r = Run({"/v"});
        const std::string label = "zero readings " + std::to_string(c.zeroReadings);
        EXPECT_EQ(r.exitCode, c.exit) << label;
        EXPECT_NE(Listing(r.out).find(c.dpLine), std::string::npos) << label << r.out;
        const auto log = DebugLog();
        // At most three power cycles happen, whatever the number of zero readings.
        const int cycles = std::min(c.zeroReadings, 3);
        EXPECT_EQ(Count(log, "PowerCycling_DpAudioByP63 then retry"), cycles) << label;
        int at = 0;
        for (int i = 1; i <= cycles; ++i) {
            // Each search starts at the previous hit, so "(1/3)" has to come before "(2/3)", which
            // has to come before "(3/3)".
            at = Find(log,
                      "read DP version=0.00.000, PowerCycling_DpAudioByP63 then retry...(" +
                          std::to_string(i) + "/3)",
                      at);
            EXPECT_GE(at, 0) << label << " retry " << i;
        }
        const bool failed = c.zeroReadings > 3;
        EXPECT_EQ(
            Count(log,
                  "DP version reading retry fail, please try to replug your dock and try this update tool "
                  "again"),
            failed ? 1 : 0)
            << label;
        // One first read plus at most three retries gives at most four zero readings logged. A
        // case of 4 logs all four.
        EXPECT_EQ(Count(log, "DP hub firmware version =0.00.000"), std::min(c.zeroReadings, 4)) << label;
        EXPECT_EQ(Count(log, "Read status="), 1) << label;
        EXPECT_GE(Find(log, c.status), 0) << label;
        EXPECT_EQ(JournalCount(journalBefore, "MCU command 48 0: DP hub and audio power off"), cycles)
            << label;
        EXPECT_EQ(JournalCount(journalBefore, "MCU command 48 1: DP hub and audio power on"), cycles)
            << label;
        // Each zero reading and the final good read start the tool, capped at four starts: 1 zero
        // reading gives 2 starts, 3 give 4, and 4 give 4.
        EXPECT_EQ(JournalCount(journalBefore, "VmmDPTool.exe: started"), std::min(c.zeroReadings + 1, 4))
            << label;
    }
}

TEST_F(VersionCheck, InvalidMcuReadOutKeepsTheTextsAndMarksMcuAndPd) {
    NewPackage(kDockAsIs);
    // Only the first MCU read-out is invalid. The rerun below reads a valid one.
    DockSet({"McuInvalidReadings=1"});
    const RunResult r = Run({"/v"});
    // Both empty texts compare below the package's, which marks MCU and PD and gives exit code 1.
    EXPECT_EQ(r.exitCode, 1u);
    // Nothing was read in this process: both texts stay empty and compare as 0.
    EXPECT_EQ(Listing(r.out), "\r" + Identity() + TbtLine("43.00") + PdLine("", "1.2.03") + Hub1Line("0102") +
                                  Hub2Line("0102") + McuLine("", "1.20") + DpLine("1.02.003") +
                                  AudioLine("1.0.5"));
    const auto log = DebugLog();
    EXPECT_GE(Find(log, "MCU version DataOutput.bin found"), 0);
    EXPECT_GE(Find(log, "MCU version incorrect, please check with manufacture"), 0);
    EXPECT_EQ(Find(log, "MCU firmware version ="), -1);
    EXPECT_GE(Find(log, "Read status=0x8002"), 0);
    // The MCU comparison is numbered n=4 and logs its empty current text as nothing between "="
    // and ",".
    EXPECT_GE(Find(log, "CompareVersionIfUpdateRequird, n=4, CurrentVersion=,NewVersion=1.20"), 0);

    // The next read-out is valid again.
    const RunResult again = Run({"/v"});
    // The rerun uses the same package folder, so its debug log still holds the first run's lines.
    // "MCU firmware version =1.20" was absent after the first run, so this hit comes from the
    // rerun.
    EXPECT_EQ(again.exitCode, 0u);
    EXPECT_GE(Find(DebugLog(), "MCU firmware version =1.20"), 0);
}

TEST_F(VersionCheck, ReadStatusLineNamesTheFailedReaders) {
    // Each fault sets one bit above 0x8000: audio 0x01, MCU 0x02, DP hub 0x04, Thunderbolt 0x40.
    // Bits add up, for example 0x8000 | 0x40 | 0x04 | 0x02 | 0x01 = 0x8047. A nonzero enumeration
    // exit code counts like a failed run.
    struct Case {
        std::vector<std::string> faults;
        const char* status;
    } cases[] = {
        {{}, "Read status=0x0000"},
        {{"AudioRead.Fail=1", "AudioRead.Runs=1"}, "Read status=0x8001"},
        {{"McuInvalidReadings=1"}, "Read status=0x8002"},
        {{"DpZeroReadings=4"}, "Read status=0x8004"},
        {{"TbtEnum.Fail=1", "TbtEnum.Runs=1"}, "Read status=0x8040"},
        {{"TbtEnum.ExitCode=1", "TbtEnum.Runs=1", "AudioRead.Fail=1", "AudioRead.Runs=1"},
         "Read status=0x8041"},
        {{"AudioRead.Fail=1", "AudioRead.Runs=1", "McuInvalidReadings=1", "DpZeroReadings=4",
          "TbtEnum.Fail=1", "TbtEnum.Runs=1"},
         "Read status=0x8047"},
    };
    for (const Case& c : cases) {
        NewPackage(kDockAsIs);
        if (!c.faults.empty())
            DockSet(c.faults);
        Run({"/v"});
        const auto log = DebugLog();
        EXPECT_EQ(Count(log, "Read status="), 1) << c.status;
        const int at = Find(log, c.status);
        // An ASSERT inside the loop ends the whole test, so later cases are not run after a
        // missing status line.
        ASSERT_GE(at, 0) << c.status;
        // After the last reader, before the comparisons.
        EXPECT_LT(Find(log, "Reading Dp hub firmware version"), at) << c.status;
        EXPECT_GT(Find(log, "before compare each component update required"), at) << c.status;
    }
}

TEST_F(VersionCheck, ThunderboltNvmVersionIsTakenFromTheTextAsWritten) {
    // dock is the NVM text the dock reports, package the package's version, read the version the
    // updater logs, and update whether it asks for a Thunderbolt update. A minor of 80 becomes 80
    // / 10 = 8, so "33.08". A minor of 99 gives "09.09". A minor of 10 is kept.
    struct Case {
        const char* dock;
        const char* package;
        const char* read;
        bool update;
    } cases[] = {
        {"43.10", "43.10", "43.10", false}, {"43.09", "43.10", "43.09", true},
        {"33.80", "33.08", "33.08", false}, // a minor above 10 is divided by 10
        {"20.01", "20.01", "20.01", false}, {"09.99", "09.09", "09.09", false},
    };
    for (const Case& c : cases) {
        NewPackage(With(kDockAsIs, {std::string("Tbt=") + c.package}));
        DockSet({std::string("Tbt=") + c.dock});
        const RunResult r = Run({"/v"});
        EXPECT_EQ(r.exitCode, c.update ? 1u : 0u) << c.dock;
        EXPECT_NE(Listing(r.out).find(c.update ? TbtLine(c.read, c.package) : TbtLine(c.read)),
                  std::string::npos)
            << c.dock << r.out;
        const auto log = DebugLog();
        EXPECT_GE(Find(log, std::string("Thunderbolt firmware version =") + c.read), 0) << c.dock;
        EXPECT_EQ(Find(log, "TBT NVM update is required!") >= 0, c.update) << c.dock;
        // A readable version never takes the skip path.
        EXPECT_EQ(Find(log, "TBT NVM update Skip"), -1) << c.dock;
        EXPECT_GE(Find(log, "Read status=0x0000"), 0) << c.dock;
    }
}

TEST_F(VersionCheck, UnreadableNvmVersionNeverAsksForAThunderboltUpdate) {
    struct Case {
        const char* label;
        // The three cases are a missing, an empty and a non-numeric VER line. The first is made by
        // the dock's fault key, the other two by replacing the tool.
        std::string verLine; // empty: the tool's file cut in half, without VER
    } cases[] = {
        {"VER missing", ""},
        {"VER empty", "VER="},
        {"VER not a number", "VER=abc"},
    };
    for (const Case& c : cases) {
        NewPackage(With(kDockAsIs, {"Tbt=44.00"}));
        if (c.verLine.empty())
            DockSet({"TbtEnum.File=truncated", "TbtEnum.Runs=1"});
        else
            TbtToolWrites(c.verLine);
        const RunResult r = Run({"/v"});
        // Exit code 0 despite the newer package's 44.00: the unread version is logged as 00.00 and
        // the Thunderbolt update is skipped.
        EXPECT_EQ(r.exitCode, 0u) << c.label;
        EXPECT_NE(Listing(r.out).find(TbtLine("00.00")), std::string::npos) << c.label << r.out;
        const auto log = DebugLog();
        EXPECT_GE(Find(log, "Thunderbolt firmware version =00.00"), 0) << c.label;
        // The comparison still runs, with 00.00 as the current text.
        EXPECT_GE(Find(log, "CompareVersionIfUpdateRequird, n=5, CurrentVersion=00.00,NewVersion=44.00"), 0)
            << c.label;
        EXPECT_GE(Find(log, "TBT NVM update Skip because NVM read fail!"), 0) << c.label;
        EXPECT_EQ(Find(log, "TBT NVM update is required!"), -1) << c.label;
        // A VER line that cannot be read counts as a failed Thunderbolt read, bit 0x0040.
        EXPECT_GE(Find(log, "Read status=0x8040"), 0) << c.label;
        EXPECT_GE(Find(log, "no firmware update required."), 0) << c.label;
    }

    // A force key still marks it; the updater itself decides to skip.
    SetConfig("configuration", "ForceUpdate_Tbt", "1");
    // The forced run reuses the last case's package with its "VER=abc" tool, so the read still
    // fails.
    const RunResult forced = Run({"/v"});
    EXPECT_EQ(forced.exitCode, 1u);
    // The key marks 00.00 for 44.00 and exits 1, although the updater logs that it will skip.
    EXPECT_NE(Listing(forced.out).find(TbtLine("00.00", "44.00")), std::string::npos) << forced.out;
    EXPECT_GE(Find(DebugLog(), "Force update TBT+PD firmware"), 0);
}
