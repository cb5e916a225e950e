// The launcher's SpiFlash.ini: section [Misc], keys HideWindows and ReturnLog.
#include "launcher/misc_settings.h"
#include "fuzz/scratch_pc.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    MiscSettings settings;
    ParseMiscSettings(text, settings);
    // Settings outside a [Misc] section cannot change anything.
    if (text.find("[Misc]") == std::string_view::npos) {
        FUZZ_CHECK(settings.hideWindows == 1);
        FUZZ_CHECK(settings.returnLog == 0);
    }
    return 0;
}
