#pragma once
// How dock detection and the filter driver run updaters that live above them: update/ registers
// its routines at start-up, so that devices/ and mcu/ need not know the update layer.

struct UpdateLink {
    bool (*updateUsbHub)() = nullptr; // a hub still in its bare VIA identity
    bool (*updateTbtPd)() = nullptr;  // VIA_DEBUG after the USB2 filter driver was installed
};

void SetUpdateLink(const UpdateLink& link);

// Both report failure when nothing was registered, as an updater that could not run.
bool RunUsbHubUpdate();
bool RunTbtPdUpdate();
