// The test build's clock: ZENTOR_SIM_TIME_SCALE times faster than the host's (at least 1), so that
// the minutes an update waits pass in seconds under Wine. Never linked into a shipped program.
#include "platform/win32/pc_time.h"

#include <cmath>
#include <cwchar>
#include <windows.h>

namespace plat::win {
namespace {

double Scale() {
    static const double scale = [] {
        wchar_t text[64] = {};
        const DWORD length = ::GetEnvironmentVariableW(L"ZENTOR_SIM_TIME_SCALE", text, 64);
        if (length == 0 || length >= 64)
            return 1.0;
        wchar_t* end = nullptr;
        const double value = std::wcstod(text, &end);
        return end != text && *end == L'\0' && std::isfinite(value) && value >= 1.0 ? value : 1.0;
    }();
    return scale;
}

} // namespace

uint32_t ProgramTickCount() {
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<double>(::GetTickCount64()) * Scale()));
}

uint32_t HostMilliseconds(uint32_t programMs) {
    if (programMs == INFINITE)
        return INFINITE;
    // A wait that is not zero stays one: a timeout of 1 ms must still let other processes run.
    const double host = std::ceil(programMs / Scale());
    return static_cast<uint32_t>(host);
}

} // namespace plat::win
