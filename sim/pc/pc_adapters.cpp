/*
 * Builds the list of network adapters from machine.ini's [Adapter.N] sections, in the order those
 * sections stand, after checking the GetAdapters fault. Each adapter's address text is parsed into
 * six bytes, or left unset when it does not parse.
 */
#include "sim/pc/pc_adapters.h"

#include "platform/profile_text.h"
#include "sim/pc/machine_ini.h"

namespace plat::sim {
namespace {

// -1 marks a character that is not a hexadecimal digit.
int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// "00-11-22-33-44-55" or "00:11:22:33:44:55"; false for anything else.
bool ParseAddress(std::wstring_view text, PcAdapter& adapter) {
    // 17 is six two-digit pairs plus five separators.
    if (text.size() != 17)
        return false;
    uint8_t bytes[6];
    for (size_t i = 0; i < 6; ++i) {
        const size_t at = i * 3;
        // Pair i starts at i*3, and its separator sits just before it. The two separator kinds may
        // be mixed, so "00-11:22-33:44-55" is accepted.
        if (i > 0 && text[at - 1] != L'-' && text[at - 1] != L':')
            return false;
        const int high = HexDigit(text[at]);
        const int low = HexDigit(text[at + 1]);
        if (high < 0 || low < 0)
            return false;
        // Example: "A0" gives 10*16 + 0 = 160.
        bytes[i] = static_cast<uint8_t>(high * 16 + low);
    }
    // The adapter is touched only after all six pairs have parsed, so a bad address leaves it with
    // length 0.
    for (size_t i = 0; i < 6; ++i)
        adapter.address[i] = bytes[i];
    adapter.addressLength = 6;
    return true;
}

} // namespace

// An adapter whose address cannot be read is listed with no address.
bool ListAdapters(std::vector<PcAdapter>& adapters) {
    // Cleared first, so a requested fault returns an empty list along with false.
    adapters.clear();
    const std::wstring text = MachineText();
    if (FaultRequested(text, L"GetAdapters"))
        return false;
    for (const auto& section : ProfileSectionNames(text)) {
        if (!SectionOfKind(section, L"Adapter."))
            continue;
        PcAdapter adapter;
        adapter.description = ProfileLookup(text, section, L"Description").value_or(L"");
        // The result is ignored on purpose: an unreadable address still lists the adapter, with an
        // addressLength of 0.
        ParseAddress(ProfileLookup(text, section, L"Address").value_or(L""), adapter);
        adapters.push_back(std::move(adapter));
    }
    return true;
}

} // namespace plat::sim
