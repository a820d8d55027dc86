// A way for a USB camera refused bandwidth beside others to stream with them: modes it asks
// less for, and what reading the cameras together in them proved.
#pragma once

#include <optional>
#include <vector>

#include "diagnosis/cameraFormats.h"
#include "diagnosis/cameraModes.h"
#include "diagnosis/finding.h"

// Up to three modes that need less of the link than `refused`, from what the camera offers,
// best first: MJPG at the same size and rate; then its format at the largest smaller size that
// keeps the rate; then its format and size at half the rate. None it does not offer.
std::vector<CameraMode> lighterModes(const CameraMode& refused,
                                     const std::vector<FormatOffer>& offers);

// "together.way-out" when camera `device`, refused in `refused`, streamed beside `others` in
// `proven`, after the modes `tried` before it did not; "together.no-way-out" when none of the
// modes tried did (`proven` empty), with the machine's USB `controllers` as the refusal told
// them.
Finding judgeWayOut(int device, const CameraMode& refused, const std::vector<CameraMode>& tried,
                    const std::optional<CameraMode>& proven, const std::vector<int>& others,
                    const Facts& controllers);
