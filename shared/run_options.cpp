/*
 * Defines the shared run settings record, starting at its declared defaults.
 */
#include "shared/run_options.h"

RunOptionsRecord RunOptions;
