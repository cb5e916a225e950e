/*
 * Holds the process-wide versions record and maps each component to its config.ini key name.
 */
#include "shared/dock_versions.h"

DockVersionsRecord DockVersions;

const wchar_t* ComponentKey(Component component) {
    static const wchar_t* const kKeys[kComponentCount] = {L"UsbHub1", L"UsbHub2", L"Mcu", L"Pd1",
                                                          L"Pd2",     L"DpHub",   L"Tbt", L"Audio"};
    // An out-of-range value, kComponentCount included, gives an empty key.
    return component >= 0 && component < kComponentCount ? kKeys[component] : L"";
}
