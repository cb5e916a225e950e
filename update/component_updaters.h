#pragma once
// The component updaters: each runs its chip's tool and says whether the chip was updated
// (or had nothing to do).

bool UpdateAudio();
bool UpdateDpHub();
bool UpdateUsbHub();
bool UpdateTbtPd();
bool UpdateMcu();

// Hands UpdateUsbHub and UpdateTbtPd to dock detection and the filter driver, which sit below
// this layer; called once at start-up, before the first detection.
void RegisterUpdateLink();
