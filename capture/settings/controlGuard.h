// Puts camera settings back outside OpenCV: when a proof fails, passes its deadline, or the
// process is stopped (Ctrl+C, a closed terminal, a kill) while a setting is changed.
#pragma once

#include "diagnosis/cameraControls.h"

// From now until `releaseControlGuard`, `control` of camera `deviceIndex` is put back to
// `original` should the process be stopped. Settings guarded together (automatic exposure,
// then its time) are put back newest first; a few at most.
void guardControl(int deviceIndex, const CameraControl& control, long long original);

// Puts every guarded setting back now, outside OpenCV, newest first; true when the driver took
// every write.
bool restoreGuardedControls();

// The setting guarded last is no longer guarded.
void releaseControlGuard();

// Why the driver refuses a write to `control` of camera `deviceIndex`: the errno of writing it
// `value` again (its value now, so nothing changes); 0 when the write goes through or the
// platform cannot tell.
int refusalOf(int deviceIndex, const CameraControl& control, long long value);
