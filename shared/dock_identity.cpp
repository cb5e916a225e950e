/*
 * Defines the one process-wide dock identity record, starting with all fields empty.
 */
#include "shared/dock_identity.h"

DockIdentityRecord DockIdentity;
