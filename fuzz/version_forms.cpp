// The version forms: the Thunderbolt "VER" text, the DataOutput.bin bytes, the start of the DP
// hub's update.log, and the comparison of a current and a package version text.
#include "versions/version_forms.h"
#include "fuzz/scratch_pc.h"
#include "platform/text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::wstring wide = plat::Widen(bytes);

    const TbtNvmVersion nvm = ParseTbtNvmVersion(wide);
    FUZZ_CHECK(nvm.text.find(L'.') != std::wstring::npos);
    FUZZ_CHECK(nvm.minor <= 10 || nvm.minor < 0);

    const McuPdVersion mcu = ParseDataOutput(bytes);
    FUZZ_CHECK(mcu.invalid == (!bytes.empty() && bytes[0] == 0x66));
    FUZZ_CHECK(ParseDpHubVersion(bytes).size() <= 11);

    // Two texts, split at the first line feed; the first byte picks how many characters count.
    const size_t split = wide.find(L'\n');
    const std::wstring current = wide.substr(0, split);
    const std::wstring package = split == std::wstring::npos ? std::wstring() : wide.substr(split + 1);
    const int n = bytes.empty() ? 0 : static_cast<signed char>(bytes[0]);
    // With rollback allowed equal versions are marked; never both "newer" and "equal".
    const bool newer = VersionNeedsUpdate(n, current, package, false);
    const bool equal = VersionNeedsUpdate(n, current, package, true);
    FUZZ_CHECK(!(newer && equal));
    FUZZ_CHECK(VersionNeedsUpdate(n, current, current, true));
    return 0;
}
