// The profile calls on a file: the input is a profile file that a tool left (EnumUpdatableDevices.log,
// ReturnCode.txt) or the package's config.ini. A written value must read back as written.
#include "fuzz/scratch_pc.h"
#include "platform/profile.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ScratchPc::Get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ScratchPc& pc = ScratchPc::Get();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ScratchPc::Write(pc.DriveC() + "/work/fuzz.ini", bytes);
    const std::wstring file = L"C:\\work\\fuzz.ini";

    const std::wstring id = plat::ReadProfileText(L"ZENTOR", L"ID", L"0", 260, file);
    FUZZ_CHECK(id.size() < 260);
    const std::wstring ver = plat::ReadProfileText(L"ZENTOR", L"VER", L"0", 6, file);
    FUZZ_CHECK(ver.size() < 6);
    const std::wstring one = plat::ReadProfileText(L"NewVersion", L"Mcu", L"", 1, file);
    FUZZ_CHECK(one.empty());
    plat::ReadProfileInt(L"Result", L"Return Code", 0, file);
    plat::ReadProfileInt(L"Misc", L"HideWindows", 1, file);

    const std::string path = pc.DriveC() + "/work/fuzz.ini";
    FUZZ_CHECK(plat::WriteProfileText(L"Result", L"Return Code", L"3", file));
    FUZZ_CHECK(plat::ReadProfileInt(L"Result", L"Return Code", 0, file) == 3);
    FUZZ_CHECK(plat::ReadProfileText(L"Result", L"Return Code", L"", 260, file) == L"3");
    // The file keeps its encoding, which its byte order mark tells the next reader.
    const std::string written = ReadAll(path);
    for (std::string_view mark : {"\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF"})
        if (bytes.starts_with(mark))
            FUZZ_CHECK(written.starts_with(mark));
    // Writing the value it already has changes nothing.
    FUZZ_CHECK(plat::WriteProfileText(L"Result", L"Return Code", L"3", file));
    FUZZ_CHECK(ReadAll(path) == written);
    return 0;
}
