// The power manager: its device database (DevicePower*) and the settings of the active power
// scheme (Power*), both in powrprof.dll, and the battery and power requests of kernel32. They are
// looked up when first called rather than imported: a system without one of them (Wine has neither
// powrprof group) must still start the program, and a missing call fails like a failing one.
// Proven on a Windows PC only (docs/windows.md).
#include "platform/power.h"

#include "platform/buffer_query.h"
#include "platform/win32/guid_text.h"
#include "platform/win32/system_library.h"
#include "platform/win32/unique_handle.h"

#include <windows.h>

namespace plat {
namespace {

using win::GuidText;
using win::ParseGuid;

using DevicePowerOpenFn = BOOLEAN(WINAPI*)(ULONG);
using DevicePowerEnumDevicesFn = BOOLEAN(WINAPI*)(ULONG, ULONG, ULONG, PBYTE, PULONG);
using DevicePowerCloseFn = BOOLEAN(WINAPI*)();
using PowerGetActiveSchemeFn = DWORD(WINAPI*)(HKEY, GUID**);
using PowerReadValueIndexFn = DWORD(WINAPI*)(HKEY, const GUID*, const GUID*, const GUID*, LPDWORD);
using PowerWriteValueIndexFn = DWORD(WINAPI*)(HKEY, const GUID*, const GUID*, const GUID*, DWORD);
using PowerSetActiveSchemeFn = DWORD(WINAPI*)(HKEY, const GUID*);
using PowerCreateRequestFn = HANDLE(WINAPI*)(REASON_CONTEXT*);
using PowerRequestFn = BOOL(WINAPI*)(HANDLE, POWER_REQUEST_TYPE);

constexpr ULONG kPresentAnd = 0x60000000;  // DEVICEPOWER_FILTER_DEVICES_PRESENT | DEVICEPOWER_AND_OPERATION
constexpr ULONG kHardwareId = 0x80000000;  // DEVICEPOWER_HARDWAREID
constexpr ULONG kD0AndWakeS0 = 0x00100001; // PDCAP_D0_SUPPORTED | PDCAP_WAKE_FROM_S0_SUPPORTED

template <typename Fn> Fn Resolve(const char* name) {
    return win::SystemFunction<Fn>(L"powrprof.dll", name);
}

// kernel32 is in every process; its power requests came with Windows 7.
template <typename Fn> Fn ResolveKernel(const char* name) {
    const HMODULE module = ::GetModuleHandleW(L"kernel32.dll");
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

// A device name or hardware ID is rarely longer than this; a longer one is asked for again with the
// size the database tells, since a failed query would otherwise end the whole list.
constexpr uint32_t kFirstQueryBytes = MAX_PATH * sizeof(wchar_t);
constexpr uint32_t kLongestQueryBytes = 64 * 1024;

// One query of the database; the answer is a wide string.
bool Query(DevicePowerEnumDevicesFn enumDevices, ULONG index, ULONG flags, std::wstring& text) {
    const auto answer = QueryWideText(
        [&](uint8_t* buffer, uint32_t& sizeBytes) {
            ULONG size = sizeBytes;
            const bool ok = enumDevices(index, flags, kD0AndWakeS0, buffer, &size) != FALSE;
            sizeBytes = size;
            return ok;
        },
        kFirstQueryBytes, kLongestQueryBytes);
    if (!answer)
        return false;
    text = *answer;
    return true;
}

} // namespace

bool EnumPowerDevices(std::vector<PowerDevice>& devices) {
    devices.clear();
    const auto open = Resolve<DevicePowerOpenFn>("DevicePowerOpen");
    const auto enumDevices = Resolve<DevicePowerEnumDevicesFn>("DevicePowerEnumDevices");
    const auto close = Resolve<DevicePowerCloseFn>("DevicePowerClose");
    if (!open || !enumDevices || !close || !open(0))
        return false;
    for (ULONG index = 0;; ++index) {
        PowerDevice device;
        if (!Query(enumDevices, index, kPresentAnd, device.name))
            break;
        Query(enumDevices, index, kPresentAnd | kHardwareId, device.hardwareId);
        devices.push_back(std::move(device));
    }
    close();
    return true;
}

bool GetActivePowerScheme(std::wstring& schemeGuid) {
    const auto getActive = Resolve<PowerGetActiveSchemeFn>("PowerGetActiveScheme");
    GUID* scheme = nullptr;
    if (!getActive || getActive(nullptr, &scheme) != ERROR_SUCCESS || scheme == nullptr)
        return false;
    schemeGuid = GuidText(*scheme);
    ::LocalFree(scheme);
    return true;
}

bool ReadPowerValue(const std::wstring& scheme, const std::wstring& subgroup, const std::wstring& setting,
                    bool ac, uint32_t& value) {
    const auto read = Resolve<PowerReadValueIndexFn>(ac ? "PowerReadACValueIndex" : "PowerReadDCValueIndex");
    GUID s{}, g{}, k{};
    DWORD index = 0;
    if (!read || !ParseGuid(scheme, s) || !ParseGuid(subgroup, g) || !ParseGuid(setting, k) ||
        read(nullptr, &s, &g, &k, &index) != ERROR_SUCCESS)
        return false;
    value = index;
    return true;
}

bool WritePowerValue(const std::wstring& scheme, const std::wstring& subgroup, const std::wstring& setting,
                     bool ac, uint32_t value) {
    const auto write =
        Resolve<PowerWriteValueIndexFn>(ac ? "PowerWriteACValueIndex" : "PowerWriteDCValueIndex");
    GUID s{}, g{}, k{};
    return write && ParseGuid(scheme, s) && ParseGuid(subgroup, g) && ParseGuid(setting, k) &&
           write(nullptr, &s, &g, &k, value) == ERROR_SUCCESS;
}

bool ApplyPowerScheme(const std::wstring& scheme) {
    const auto apply = Resolve<PowerSetActiveSchemeFn>("PowerSetActiveScheme");
    GUID s{};
    return apply && ParseGuid(scheme, s) && apply(nullptr, &s) == ERROR_SUCCESS;
}

BatteryState ReadBatteryState() {
    constexpr BYTE kNoSystemBattery = 128;
    constexpr BYTE kUnknown = 255;
    SYSTEM_POWER_STATUS status{};
    BatteryState state;
    if (!::GetSystemPowerStatus(&status))
        return state;
    state.onMains = status.ACLineStatus == 1;
    if (status.BatteryFlag == kUnknown)
        return state;
    if (status.BatteryFlag & kNoSystemBattery) {
        state.kind = BatteryState::Kind::None;
        return state;
    }
    if (status.BatteryLifePercent > 100) // 255: the charge is unknown
        return state;
    state.kind = BatteryState::Kind::Present;
    state.percent = status.BatteryLifePercent;
    return state;
}

// A power request, listed with its reason by "powercfg /requests"; where the system has none to give
// (Windows before 7, Wine), the thread's execution state, which keeps the PC awake the same way
// without a reason. Both end with the process.
struct KeepAwake::Handle {
    std::wstring reason; // the request refers to it for its whole life
    win::UniqueHandle request;
};

KeepAwake::KeepAwake() = default;

KeepAwake::~KeepAwake() {
    Release();
}

bool KeepAwake::Hold(const std::wstring& reason) {
    Release();
    auto handle = std::make_unique<Handle>();
    handle->reason = reason;
    const auto create = ResolveKernel<PowerCreateRequestFn>("PowerCreateRequest");
    const auto set = ResolveKernel<PowerRequestFn>("PowerSetRequest");
    if (create && set) {
        REASON_CONTEXT context{};
        context.Version = POWER_REQUEST_CONTEXT_VERSION;
        context.Flags = POWER_REQUEST_CONTEXT_SIMPLE_STRING;
        context.Reason.SimpleReasonString = handle->reason.data();
        handle->request.Reset(create(&context)); // INVALID_HANDLE_VALUE on failure, which holds nothing
        if (handle->request.Valid() && !set(handle->request.Get(), PowerRequestSystemRequired))
            handle->request.Reset();
    }
    if (!handle->request.Valid() && ::SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) == 0)
        return false;
    handle_ = std::move(handle);
    return true;
}

void KeepAwake::Release() {
    if (!handle_)
        return;
    if (!handle_->request.Valid())
        ::SetThreadExecutionState(ES_CONTINUOUS);
    else if (const auto clear = ResolveKernel<PowerRequestFn>("PowerClearRequest"))
        clear(handle_->request.Get(), PowerRequestSystemRequired);
    handle_.reset(); // closing the handle ends the request in any case
}

} // namespace plat
