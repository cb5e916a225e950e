#include "platform/network.h"

#include "platform/win32/system_library.h"

#include <iphlpapi.h>
#include <vector>
#include <windows.h>

namespace plat {

// The list's size is asked first and the call repeated while adapters come and go in between.
// GetAdaptersInfo comes from iphlpapi.dll of the system folder (see system_library.h).
bool GetAdapters(std::vector<AdapterInfo>& adapters) {
    adapters.clear();
    using GetAdaptersInfoFn = ULONG(WINAPI*)(PIP_ADAPTER_INFO, PULONG);
    static const auto getAdaptersInfo =
        win::SystemFunction<GetAdaptersInfoFn>(L"iphlpapi.dll", "GetAdaptersInfo");
    if (!getAdaptersInfo)
        return false;
    ULONG size = 0;
    std::vector<unsigned char> buffer;
    DWORD rc = getAdaptersInfo(nullptr, &size);
    for (int attempt = 0; attempt < 4 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.assign(size, 0);
        rc = getAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size);
    }
    if (rc == ERROR_NO_DATA)
        return true;
    if (rc != ERROR_SUCCESS)
        return false;
    for (auto* a = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data()); a != nullptr; a = a->Next) {
        AdapterInfo info;
        info.description.assign(a->Description, strnlen(a->Description, sizeof a->Description));
        info.addressLength = a->AddressLength < sizeof info.address ? a->AddressLength : sizeof info.address;
        for (unsigned i = 0; i < info.addressLength; ++i)
            info.address[i] = a->Address[i];
        adapters.push_back(std::move(info));
    }
    return true;
}

} // namespace plat
