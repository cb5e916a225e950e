// cfgmgr32.dll for the updater on the Windows PC under Wine, whose own Configuration Manager
// cannot find a device node (CR_FAILURE) or switch one (it aborts). It implements the four calls the
// updater makes over the simulated PC's devices (sim/pc/pc_devices.h), which Wine's SetupDi lists
// from the registry: the same devices, results, faults and journal lines as the Linux platform
// layer. Every other export goes on to Wine's own implementation in setupapi.dll (cfgmgr32.def),
// as Wine's cfgmgr32.dll does. Each call of the four is journalled with its result. Loaded only for the
// updater, through the prefix's DllOverrides.
#include "platform/format.h"
#include "platform/text.h"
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

// The call and its result in the journal, the node by its ID (or the handle we never gave).
CONFIGRET Journalled(const char* call, const std::string& node, ULONG flags, CONFIGRET result) {
    zsim::wine::JournalCall("cfgmgr32", FmtA("%s(%s, 0x%lX)", call, node.c_str(), flags), result);
    return result;
}

// The operation on a node of ours, with flags it takes; the journal names the updater as the Linux
// package does.
CONFIGRET OnNode(const char* call, DEVINST handle, ULONG flags, bool flagsValid,
                 uint32_t (*operation)(const std::wstring& id)) {
    std::wstring id;
    const bool ours = IdOf(handle, id);
    const std::string node = ours ? plat::ToUtf8(id) : FmtA("handle 0x%lX", handle);
    if (!flagsValid)
        return Journalled(call, node, flags, CR_INVALID_FLAG);
    return Journalled(call, node, flags, ours ? operation(id) : CR_INVALID_DEVNODE);
}

} // namespace

extern "C" {

CONFIGRET WINAPI CM_Locate_DevNodeW(PDEVINST pdnDevInst, DEVINSTID_W pDeviceID, ULONG ulFlags) {
    const std::wstring wanted = pDeviceID ? pDeviceID : L"";
    if (pdnDevInst == nullptr)
        return Journalled("CM_Locate_DevNodeW", plat::ToUtf8(wanted), ulFlags, CR_INVALID_POINTER);
    *pdnDevInst = 0;
    if ((ulFlags & ~CM_LOCATE_DEVNODE_BITS) != 0)
        return Journalled("CM_Locate_DevNodeW", plat::ToUtf8(wanted), ulFlags, CR_INVALID_FLAG);
    std::wstring located;
    const CONFIGRET result = plat::sim::LocateDevice(wanted, located);
    if (result == CR_SUCCESS)
        *pdnDevInst = HandleOf(located);
    return Journalled("CM_Locate_DevNodeW", plat::ToUtf8(wanted), ulFlags, result);
}

CONFIGRET WINAPI CM_Disable_DevNode(DEVINST dnDevInst, ULONG ulFlags) {
    return OnNode("CM_Disable_DevNode", dnDevInst, ulFlags, (ulFlags & ~kDisableFlags) == 0,
                  [](const std::wstring& id) { return plat::sim::SwitchDevice(id, false); });
}

// No flags are defined: ulFlags must be zero.
CONFIGRET WINAPI CM_Enable_DevNode(DEVINST dnDevInst, ULONG ulFlags) {
    return OnNode("CM_Enable_DevNode", dnDevInst, ulFlags, ulFlags == 0,
                  [](const std::wstring& id) { return plat::sim::SwitchDevice(id, true); });
}

CONFIGRET WINAPI CM_Reenumerate_DevNode(DEVINST dnDevInst, ULONG ulFlags) {
    return OnNode("CM_Reenumerate_DevNode", dnDevInst, ulFlags, (ulFlags & ~CM_REENUMERATE_BITS) == 0,
                  plat::sim::ReenumerateDevices);
}

} // extern "C"
