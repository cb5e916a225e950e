#include "sim/lib/dock_state.h"
#include "sim/lib/ini_doc.h"
#include "sim/lib/machine.h"
#include "sim/lib/pc_files.h"
#include "temp_sim_root.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int CountDockSections(const zsim::IniDoc& doc, std::string_view kind) {
    int count = 0;
    for (const auto& s : doc.Sections())
        if (s.name.starts_with(kind) && s.Value("Owner") == "dock")
            ++count;
    return count;
}

} // namespace

// Every start of the simulator synchronises the dock into machine.ini: sections written by hand,
// even under a name the dock's sections use, must come through unchanged, and a second
// synchronisation must find nothing left to do.
TEST(SyncDockDevices, KeepsHandWrittenSectionsAndSettles) {
    const struct {
        const char* name;
        const char* handWritten; // the whole section, as machine.ini holds it
    } rows[] = {
        {"a dock device's name, with a line that is no key",
         "[Device.101]\r\nEnumeratorAudioProgram.Tim\r\n"},
        {"a dock device's name, with keys", "[Device.103]\r\nEnumerator=USB\r\nDescription=my own\r\n"},
        {"a dock device's name in other letter case", "[device.102]\r\nEnabled=0\r\n"},
        {"the dock adapter's name", "[Adapter.101]\r\nDescription=spare\r\nAddress=00-11-22-33-44-55\r\n"},
        {"an empty section under a dock device's name", "[Device.105]\r\n"},
        {"another section", "[Device.7]\r\nEnumerator=PCI\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const TempSimRoot root;
        const zsim::Pc pc(root.Root());
        const std::string before = zsim::NewMachineIni() + row.handWritten;
        TempSimRoot::WriteFile(pc.MachineIni(), before);
        zsim::DockState state = zsim::DockState::Defaults();

        ASSERT_TRUE(zsim::SyncDockDevices(pc, state));
        const auto once = TempSimRoot::ReadFile(pc.MachineIni());
        ASSERT_TRUE(once.has_value());
        ASSERT_TRUE(zsim::SyncDockDevices(pc, state));
        EXPECT_EQ(TempSimRoot::ReadFile(pc.MachineIni()), once);

        // The PC's own sections and the hand-written one stand first, as they were; the dock's follow.
        EXPECT_TRUE(once->starts_with(before)) << *once;
        const zsim::IniDoc doc = zsim::IniDoc::Parse(*once);
        EXPECT_EQ(CountDockSections(doc, "Device."), 5);
        EXPECT_EQ(CountDockSections(doc, "Adapter."), 1);
    }
}

// A detached dock takes its sections out and leaves a hand-written one under their names alone.
TEST(SyncDockDevices, DetachedDockLeavesHandWrittenSection) {
    const TempSimRoot root;
    const zsim::Pc pc(root.Root());
    const std::string handWritten = "[Device.101]\r\nEnumerator=USB\r\n";
    TempSimRoot::WriteFile(pc.MachineIni(), zsim::NewMachineIni() + handWritten);
    zsim::DockState state = zsim::DockState::Defaults();
    ASSERT_TRUE(zsim::SyncDockDevices(pc, state));

    state.Set("Attached", "0");
    ASSERT_TRUE(zsim::SyncDockDevices(pc, state));
    EXPECT_EQ(TempSimRoot::ReadFile(pc.MachineIni()), zsim::NewMachineIni() + handWritten);
}
