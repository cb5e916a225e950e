#pragma once
// Shared set-up for the scenarios that drive the dock's devices, MCU and filter drivers.
#include "harness.h"

#include <string>
#include <vector>

namespace scenario {

class DockScenario : public Sim {
  protected:
    void SetUp() override {
        Sim::SetUp();
        MakePc();
        MakePackage();
    }

    // The per-dock log of a run ("_RESET.log", "_UPDATE.log"); empty when there is none.
    std::vector<std::string> DockLog(const std::string& suffix) const {
        const auto files = FilesEndingWith(pkg, suffix);
        return files.empty() ? std::vector<std::string>() : LogMessages(files.back());
    }
    std::vector<std::string> ResetLog() const { return DockLog("_RESET.log"); }
    std::vector<std::string> UpdateLog() const { return DockLog("_UPDATE.log"); }
    std::vector<std::string> DebugLog() const { return LogMessages(pkg / "debug.log"); }

    // The USB2 filter driver is installed and attached, so the first speed check answers 2.
    void U2FilterReady() { DockSet({"U2FilterInstalled=1", "U2FilterLoaded=1"}); }

    // Journal lines in order that contain text.
    std::vector<std::string> JournalWith(const std::string& text) const {
        std::vector<std::string> found;
        for (const std::string& line : Journal())
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        return found;
    }

    // Hub-tool runs of the updater's process, as the runner numbers their log copies.
    static int HubRuns(const std::vector<std::string>& log) { return Count(log, "|     generate DEBUG_"); }

    static constexpr const char* kSpeedCheck = "HUBIspTool_NEW_CheckHubSpeed2_Silent.exe: started";
    static constexpr const char* kAfd = "HUBIspTool.exe: started with /AFD";
    static constexpr const char* kReload = "ReloadHalvet.exe: started";
    static constexpr const char* kReset = "MCU command 43 1: dock reset";
    static constexpr const char* kDockLan = "USB\\VID_2F7A&PID_3082\\8CAE4CD15207";
};

} // namespace scenario
