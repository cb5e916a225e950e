#pragma once
// The start-up steps around the program paths: the first log line and the hub tools' targets.

// Writes the "Begin of Tool" line and honours DeleteLog, once per process; always true.
bool InitEnvironment();
// The hub tools must not keep targeting a chip from an earlier run.
void ResetSpiFlashTargets();
