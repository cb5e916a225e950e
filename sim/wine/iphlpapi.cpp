// iphlpapi.dll for the updater on the Windows PC under Wine, whose own adapter list holds the host's
// interfaces and never the dock's. GetAdaptersInfo lists the simulated PC's adapters
// (sim/pc/pc_adapters.h): the PC's own and, while the dock is on the bus, its USB Ethernet, as the
// Linux platform layer lists them, in the same order, with the same fault. Loaded only for the
// updater, through the prefix's DllOverrides; the updater calls nothing else of this DLL.
#include "platform/format.h"
#include "sim/pc/pc_adapters.h"

#include <cstring>
#include <string>
#include <vector>
#include <winsock2.h>
// After winsock2.h, which they need.
#include <iphlpapi.h>
#include <windows.h>

namespace {

// The description in the ANSI code page, as Windows gives it, cut to what the record holds.
void CopyDescription(const std::wstring& text, char (&out)[MAX_ADAPTER_DESCRIPTION_LENGTH + 4]) {
    std::memset(out, 0, sizeof out);
    if (text.empty())
        return;
    ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), out,
                          static_cast<int>(sizeof out - 1), nullptr, nullptr);
}

void SetAddressString(IP_ADDR_STRING& entry, const char* address) {
    std::memset(&entry, 0, sizeof entry);
    std::strncpy(entry.IpAddress.String, address, sizeof entry.IpAddress.String - 1);
    std::strncpy(entry.IpMask.String, address, sizeof entry.IpMask.String - 1);
}

} // namespace

extern "C" {

// The documented two-call contract: a buffer too small (or none) gives ERROR_BUFFER_OVERFLOW with
// the size needed; no adapter gives ERROR_NO_DATA. The list that cannot be read (the PC's
// GetAdapters fault) gives ERROR_NOT_SUPPORTED.
ULONG WINAPI GetAdaptersInfo(PIP_ADAPTER_INFO AdapterInfo, PULONG SizePointer) {
    if (SizePointer == nullptr)
        return ERROR_INVALID_PARAMETER;
    std::vector<plat::sim::PcAdapter> adapters;
    if (!plat::sim::ListAdapters(adapters))
        return ERROR_NOT_SUPPORTED;
    if (adapters.empty())
        return ERROR_NO_DATA;
    const ULONG needed = static_cast<ULONG>(adapters.size() * sizeof(IP_ADAPTER_INFO));
    if (AdapterInfo == nullptr || *SizePointer < needed) {
        *SizePointer = needed;
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memset(AdapterInfo, 0, needed);
    for (size_t i = 0; i < adapters.size(); ++i) {
        IP_ADAPTER_INFO& a = AdapterInfo[i];
        a.Next = i + 1 < adapters.size() ? &AdapterInfo[i + 1] : nullptr;
        a.ComboIndex = static_cast<DWORD>(i + 1);
        a.Index = static_cast<DWORD>(i + 1);
        const std::string name = FmtA("{5A0C0DE0-0000-4000-8000-%012u}", static_cast<unsigned>(i + 1));
        std::strncpy(a.AdapterName, name.c_str(), sizeof a.AdapterName - 1);
        CopyDescription(adapters[i].description, a.Description);
        a.AddressLength = adapters[i].addressLength;
        std::memcpy(a.Address, adapters[i].address, adapters[i].addressLength);
        a.Type = MIB_IF_TYPE_ETHERNET;
        a.DhcpEnabled = 1;
        SetAddressString(a.IpAddressList, "0.0.0.0");
        SetAddressString(a.GatewayList, "0.0.0.0");
        SetAddressString(a.DhcpServer, "0.0.0.0");
        SetAddressString(a.PrimaryWinsServer, "0.0.0.0");
        SetAddressString(a.SecondaryWinsServer, "0.0.0.0");
    }
    *SizePointer = needed;
    return ERROR_SUCCESS;
}

} // extern "C"
