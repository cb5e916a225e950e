#pragma once
// The component updaters: each runs its chip's tool and says whether the chip was updated.

bool UpdateUsbHub();
