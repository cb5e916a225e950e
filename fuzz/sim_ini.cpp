// The simulator's own INI documents (machine.ini, dock.ini, config.ini, images) and the values a
// tester gives `dock set`: every "key=value" line of the input is also checked as a setting.
#include "fuzz/scratch_pc.h"
#include "sim/lib/dock_state.h"
#include "sim/lib/ini_doc.h"
#include "sim/lib/versions.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const zsim::IniDoc doc = zsim::IniDoc::Parse(text);
    const std::string once = doc.Serialize();
    // A document written once reads back as itself.
    FUZZ_CHECK(zsim::IniDoc::Parse(once).Serialize() == once);

    for (const auto& section : doc.Sections()) {
        doc.Find(section.name);
        for (const auto& entry : section.entries) {
            if (entry.key.empty())
                continue;
            std::string value = entry.value;
            const std::string error = zsim::CheckSetting(entry.key, value);
            if (error.empty())
                FUZZ_CHECK(zsim::CheckSetting(entry.key, value).empty()); // the stored form stays valid
            zsim::ParseExitCode(entry.value);
            if (const auto mcu = zsim::ParseMcu(entry.value))
                FUZZ_CHECK(zsim::ParseMcu(zsim::McuText(*mcu)) == mcu);
            if (const auto pd = zsim::ParsePd(entry.value)) {
                FUZZ_CHECK(zsim::ParsePd(zsim::PdText(*pd)) == pd);
                zsim::PdReading(*pd, true);
                zsim::PdReading(*pd, false);
            }
            if (const auto tbt = zsim::ParseTbt(entry.value))
                FUZZ_CHECK(zsim::ParseTbt(zsim::TbtText(*tbt)) == tbt);
        }
    }
    return 0;
}
