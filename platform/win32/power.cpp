// The power manager: its device database (DevicePower*) and the settings of the active power
// scheme (Power*), both in powrprof.dll. They are looked up when first called rather than imported:
// a system without one of them (Wine has neither group) must still start the program, and a
// missing call fails like a failing one. Proven on a Windows PC only (docs/windows.md).
#include "platform/power.h"

#include "platform/win32/system_library.h"

#include <cstdio>
#include <windows.h>

namespace plat {
namespace {

using DevicePowerOpenFn = BOOLEAN(WINAPI*)(ULONG);
using DevicePowerEnumDevicesFn = BOOLEAN(WINAPI*)(ULONG, ULONG, ULONG, PBYTE, PULONG);
using DevicePowerCloseFn = BOOLEAN(WINAPI*)();
using PowerGetActiveSchemeFn = DWORD(WINAPI*)(HKEY, GUID**);
using PowerReadValueIndexFn = DWORD(WINAPI*)(HKEY, const GUID*, const GUID*, const GUID*, LPDWORD);
using PowerWriteValueIndexFn = DWORD(WINAPI*)(HKEY, const GUID*, const GUID*, const GUID*, DWORD);

constexpr ULONG kPresentAnd = 0x60000000;  // DEVICEPOWER_FILTER_DEVICES_PRESENT | DEVICEPOWER_AND_OPERATION
constexpr ULONG kHardwareId = 0x80000000;  // DEVICEPOWER_HARDWAREID
constexpr ULONG kD0AndWakeS0 = 0x00100001; // PDCAP_D0_SUPPORTED | PDCAP_WAKE_FROM_S0_SUPPORTED

template <typename Fn> Fn Resolve(const char* name) {
    return win::SystemFunction<Fn>(L"powrprof.dll", name);
}

// "{381b4222-f694-41f0-9685-ff5bb260df2e}": the form the scheme is logged and handed back in.
std::wstring GuidText(const GUID& g) {
    wchar_t text[40] = {};
    std::swprintf(text, 40, L"{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return text;
}

bool ParseGuid(const std::wstring& text, GUID& g) {
    unsigned long d1 = 0;
    unsigned d2 = 0, d3 = 0, b[8] = {};
    wchar_t end = 0;
    if (text.size() != 38 ||
        std::swscanf(text.c_str(), L"{%8lx-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x%lc", &d1, &d2, &d3, &b[0], &b[1],
                     &b[2], &b[3], &b[4], &b[5], &b[6], &b[7], &end) != 12 ||
        end != L'}')
        return false;
    g.Data1 = d1;
    g.Data2 = static_cast<unsigned short>(d2);
    g.Data3 = static_cast<unsigned short>(d3);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = static_cast<unsigned char>(b[i]);
    return true;
}

// One query of the database into a 520-byte buffer; the answer is a wide string.
bool Query(DevicePowerEnumDevicesFn enumDevices, ULONG index, ULONG flags, std::wstring& text) {
    wchar_t buffer[260] = {};
    ULONG size = sizeof buffer - sizeof buffer[0]; // the last unit stays NUL, so the text always ends
    if (!enumDevices(index, flags, kD0AndWakeS0, reinterpret_cast<PBYTE>(buffer), &size))
        return false;
    text = buffer;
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

} // namespace plat
