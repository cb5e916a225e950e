// The simulated PC's state files as the simulator reads and rewrites them: the input is written as
// dock.ini (the dock's state), as machine.ini (which the dock's devices are synchronised into) and
// as a firmware image of the package.
#include "fuzz/scratch_pc.h"
#include "sim/lib/dock_state.h"
#include "sim/lib/image.h"
#include "sim/lib/machine.h"
#include "sim/lib/pc_files.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ScratchPc::Get().ClearDriveC();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const zsim::Pc pc(ScratchPc::Get().Root());
    ScratchPc::Write(pc.DockIni(), bytes);
    ScratchPc::Write(pc.MachineIni(), bytes);
    const std::string image = pc.DriveC() + "/work/Fw.bin";
    ScratchPc::Write(image, bytes);

    auto state = zsim::DockState::Load(pc);
    FUZZ_CHECK(state.has_value());
    state->Listing();
    state->Present();
    for (const auto& tool : zsim::Tools())
        state->Seconds(tool.name);
    state->McuBytes();
    state->Pd("Pd1");
    state->Pd("Pd2");
    zsim::ApplyDockRestart(*state);
    state->Listing();
    FUZZ_CHECK(zsim::SyncDockDevices(pc, *state));
    // The first synchronisation has put the dock's sections in order: a second one must find
    // nothing to do, or machine.ini would drift a little more at every start of the simulator.
    const auto synced = zsim::ReadWholeFile(pc.MachineIni());
    FUZZ_CHECK(synced.has_value());
    FUZZ_CHECK(zsim::SyncDockDevices(pc, *state));
    FUZZ_CHECK(zsim::ReadWholeFile(pc.MachineIni()) == synced);
    FUZZ_CHECK(state->Save(pc));

    for (const char* component : {"Mcu", "UsbHub", "TbtPd", "DpHub", "Audio"})
        zsim::LoadImage(image, component);
    return 0;
}
