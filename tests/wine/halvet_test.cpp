// Halvet on the Windows PC under Wine: the emulated hub tool of its folder, started through the
// shell, hidden unless told otherwise, its full 32-bit code handed on and recorded.
#include "wine_pc.h"

namespace {

using scenario::Find;
namespace fs = std::filesystem;

using WineHalvet = winepc::WinePc;

TEST_F(WineHalvet, RunsTheHubToolHiddenAndHandsOnItsFullCode) {
    DockSet({"Dud.ExitCode=0x8007ABCD"});
    const size_t from = Journal().size();
    const scenario::RunResult r = RunIn(pkg / "USB_HUB3", pkg / "Halvet", {});
    EXPECT_EQ(r.exitCode, 0x8007ABCDu);
    const auto journal = JournalTexts(from);
    EXPECT_GE(Find(journal, "HUBIspTool.exe: started with /U"), 0);
    EXPECT_EQ(Find(journal, "window shown"), -1);
    EXPECT_GE(Find(journal, "Halvet: exit code=0x8007ABCD"), 0);
    EXPECT_EQ(ReadFile(pkg / "USB_HUB3" / "ReturnCode.log"), "FW Upgrade, ErrorCode: -2146980915\r\n");

    // HideWindows=0: the tool's window is shown.
    const fs::path settings = pkg / "USB_HUB3" / "SpiFlash.ini";
    std::string text = ReadFile(settings);
    text.replace(text.find("HideWindows=1"), 13, "HideWindows=0");
    WriteFile(settings, text);
    DockSet({"Dud.ExitCode="});
    const size_t again = Journal().size();
    EXPECT_EQ(RunIn(pkg / "USB_HUB3", pkg / "Halvet", {}).exitCode, 0u);
    EXPECT_GE(Find(JournalTexts(again), "HUBIspTool.exe: window shown"), 0);
}

} // namespace
