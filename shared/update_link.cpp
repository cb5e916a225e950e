#include "shared/update_link.h"

namespace {

// Holds one pair of routines; each SetUpdateLink call replaces both.
UpdateLink registered;

} // namespace

void SetUpdateLink(const UpdateLink& link) {
    registered = link;
}

bool RunUsbHubUpdate() {
    // Because the condition short-circuits, an unregistered routine is never called.
    return registered.updateUsbHub != nullptr && registered.updateUsbHub();
}

bool RunTbtPdUpdate() {
    return registered.updateTbtPd != nullptr && registered.updateTbtPd();
}
