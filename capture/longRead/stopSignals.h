// Ctrl+C and SIGTERM while the cameras are read on: noted, so that the read ends with its
// summary so far and the exit status the signal means.
#pragma once

// From now on SIGINT and SIGTERM only note that they came. One the process was started with
// ignored (a background job of a shell script) stays ignored.
void watchStopSignals();

// The signal that came since, 0 while none did.
int stopSignal();

// SIGINT and SIGTERM do again what they did before.
void unwatchStopSignals();
