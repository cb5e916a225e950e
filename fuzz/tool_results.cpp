// The files the package's tools leave, read the way the version readers and updaters read them:
// FWUpdate.log (key = value words), update.log (a line holding a text, and the DP hub version at
// its start), DataOutput.bin (the MCU and PD bytes), EnumUpdatableDevices.log and ReturnCode.txt
// (profile files). The same bytes go through every reader.
#include "fuzz/scratch_pc.h"
#include "platform/profile.h"
#include "tools/tool_files.h"
#include "versions/version_forms.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ScratchPc::Get().ClearDriveC();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ScratchPc& pc = ScratchPc::Get();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ScratchPc::Write(pc.DriveC() + "/work/tool.log", bytes);

    const std::wstring current = ReadLogValue(L"CURRENT_VERSION", L"tool.log");
    FUZZ_CHECK(current.size() <= kMaxLogWordBytes);
    ReadLogValue(L"UPDATE_STATUS", L"tool.log");
    const int hasLine = FileHasLine("tool.log", "Update result: 0");
    FUZZ_CHECK(hasLine == 0 || hasLine == -1);
    if (bytes.find("Update result: 0") != std::string_view::npos)
        FUZZ_CHECK(hasLine == 0);

    const std::wstring dp = ParseDpHubVersion(bytes.substr(0, 12));
    FUZZ_CHECK(dp.size() <= 11);
    const McuPdVersion mcu = ParseDataOutput(bytes.substr(0, 10));
    FUZZ_CHECK(mcu.invalid || (!mcu.mcu.empty() && !mcu.pd.empty()));

    const std::wstring file = L"C:\\work\\tool.log";
    plat::ReadProfileText(L"ZENTOR", L"ID", L"0", 260, file);
    const TbtNvmVersion nvm = ParseTbtNvmVersion(plat::ReadProfileText(L"ZENTOR", L"VER", L"0", 6, file));
    FUZZ_CHECK(!nvm.text.empty());
    plat::ReadProfileInt(L"Result", L"Return Code", 0, file);
    return 0;
}
