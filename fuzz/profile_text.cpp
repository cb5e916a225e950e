// The profile rules on a file's bytes: decoding, lookups of every section found, the integer
// reader, and a write that must read back as written.
#include "platform/profile_text.h"
#include "fuzz/scratch_pc.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::wstring text = plat::DecodeProfileBytes(bytes);

    // Keys the program asks for in the files it reads, and the first key of a line if any.
    static const wchar_t* const kKeys[] = {L"ID",      L"VER",         L"Return Code", L"HideWindows",
                                           L"UsbHub1", L"TargetID_U3", L"Enabled",     L""};
    const auto sections = plat::ProfileSectionNames(text);
    for (size_t i = 0; i < sections.size() && i < 16; ++i) {
        for (const wchar_t* key : kKeys) {
            if (const auto value = plat::ProfileLookup(text, sections[i], key)) {
                // Values reach callers as C strings: a NUL would cut them short a second time.
                FUZZ_CHECK(value->find(L'\0') == std::wstring::npos);
                plat::ProfileParseInt(*value, -1);
            }
        }
    }
    plat::ProfileLookup(text, L"", L"");
    plat::ProfileParseInt(text, 7);

    // A value written must be the value read back, whatever stood in the file before.
    const std::wstring section = sections.empty() ? std::wstring(L"Misc") : sections.back();
    const std::wstring written = plat::ProfileWrite(text, section, L"TargetID_U3", L"4660");
    const auto back = plat::ProfileLookup(written, section, L"TargetID_U3");
    FUZZ_CHECK(back && *back == L"4660");
    plat::ProfileWrite(text, L"Misc", L"Return Code", L"");
    return 0;
}
