#pragma once
// Finding the dock's identity among the network adapters; the record itself is shared.
#include "shared/dock_identity.h"

// True when the dock's Ethernet adapter was found; fills DockIdentity then.
bool GetDockIdentity();
