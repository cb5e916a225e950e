// cfgmgr32.dll for the updater on the Windows PC under Wine, whose own Configuration Manager
// cannot find a device node (CR_FAILURE) or switch one (it aborts). It implements the four calls the
// updater makes over the simulated PC's devices (sim/pc/pc_devices.h), which Wine's SetupDi lists
// from the registry: the same devices, results, faults and journal lines as the Linux platform
// layer. Every other export goes on to Wine's own implementation in setupapi.dll (cfgmgr32.def),
// as Wine's cfgmgr32.dll does. Loaded only for the updater, through the prefix's DllOverrides.
#include "sim/pc/pc_devices.h"
#include "sim/wine/linux_name.h"

#include <mutex>
#include <string>
#include <vector>
#include <windows.h>
// After windows.h, which it needs.
#include <cfgmgr32.h>

namespace {

// Our device instance handles: an index into the IDs located in this process, in a range of their
// own (Wine's SetupDi numbers its nodes from 0), so that a handle of one kind is never taken for the
// other's. The root is the empty ID.
constexpr DEVINST kFirstHandle = 0x5A100000;
// CM_DISABLE_POLITE, _ABSOLUTE, _HARDWARE, _UI_NOT_OK and _PERSIST (Windows 10), which older headers lack.
constexpr ULONG kDisableFlags = 0x0000000F;

std::mutex nodesLock;
std::vector<std::wstring> nodes;

DEVINST HandleOf(const std::wstring& id) {
    const std::lock_guard<std::mutex> hold(nodesLock);
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i] == id)
            return kFirstHandle + static_cast<DEVINST>(i);
    nodes.push_back(id);
    return kFirstHandle + static_cast<DEVINST>(nodes.size() - 1);
}

bool IdOf(DEVINST handle, std::wstring& id) {
    const std::lock_guard<std::mutex> hold(nodesLock);
    if (handle < kFirstHandle || handle - kFirstHandle >= nodes.size())
        return false;
    id = nodes[handle - kFirstHandle];
    return true;
}

// The operation on a node of ours; the journal names the updater as the Linux package does.
CONFIGRET OnNode(DEVINST handle, uint32_t (*operation)(const std::wstring& id)) {
    zsim::wine::JournalUnderLinuxName();
    std::wstring id;
    return IdOf(handle, id) ? operation(id) : CR_INVALID_DEVNODE;
}

} // namespace

extern "C" {

CONFIGRET WINAPI CM_Locate_DevNodeW(PDEVINST pdnDevInst, DEVINSTID_W pDeviceID, ULONG ulFlags) {
    if (pdnDevInst == nullptr)
        return CR_INVALID_POINTER;
    *pdnDevInst = 0;
    if ((ulFlags & ~CM_LOCATE_DEVNODE_BITS) != 0)
        return CR_INVALID_FLAG;
    std::wstring located;
    const CONFIGRET result = plat::sim::LocateDevice(pDeviceID ? pDeviceID : L"", located);
    if (result == CR_SUCCESS)
        *pdnDevInst = HandleOf(located);
    return result;
}

CONFIGRET WINAPI CM_Disable_DevNode(DEVINST dnDevInst, ULONG ulFlags) {
    return (ulFlags & ~kDisableFlags) != 0
               ? CR_INVALID_FLAG
               : OnNode(dnDevInst, [](const std::wstring& id) { return plat::sim::SwitchDevice(id, false); });
}

// No flags are defined: ulFlags must be zero.
CONFIGRET WINAPI CM_Enable_DevNode(DEVINST dnDevInst, ULONG ulFlags) {
    return ulFlags != 0
               ? CR_INVALID_FLAG
               : OnNode(dnDevInst, [](const std::wstring& id) { return plat::sim::SwitchDevice(id, true); });
}

CONFIGRET WINAPI CM_Reenumerate_DevNode(DEVINST dnDevInst, ULONG ulFlags) {
    return (ulFlags & ~CM_REENUMERATE_BITS) != 0 ? CR_INVALID_FLAG
                                                 : OnNode(dnDevInst, plat::sim::ReenumerateDevices);
}

} // extern "C"
