// The sentences of what a trial met, one function a kind of finding, made from its facts.
#pragma once

#include <string>

#include "diagnosis/finding.h"

namespace trialSentences {

// Declares one function for each kind of trial finding; all of them take that finding's facts by
// const reference and return a new string that the caller owns. No shared state or order of calls
// is declared here. Because the signatures are identical, the compiler cannot notice a finding
// paired with the wrong function or facts that lack a key, so the caller has to match the two by
// the kind of finding.
std::string notCaptureNode(const Facts& f);
std::string gone(const Facts& f);
std::string noPermission(const Facts& f);
std::string inUse(const Facts& f);
std::string mediaController(const Facts& f);
std::string directShowFailed(const Facts& f);
std::string directShowStarted(const Facts& f);
std::string virtualCamera(const Facts& f);
std::string unfedCamera(const Facts& f);
std::string feedStopped(const Facts& f);
std::string libcameraCamera(const Facts& f);
std::string libcameraRead(const Facts& f);
std::string libcameraStopped(const Facts& f);
std::string libcameraTimedOut(const Facts& f);
std::string libcameraCrashed(const Facts& f);
std::string framesRead(const Facts& f);
std::string readFailed(const Facts& f);
std::string pictureBlack(const Facts& f);
std::string pictureFlat(const Facts& f);
std::string pictureStill(const Facts& f);
std::string damagedFrames(const Facts& f);
std::string damagedTogether(const Facts& f);
std::string timingPace(const Facts& f);
std::string timingGaps(const Facts& f);
std::string timingAge(const Facts& f);
std::string usbLink(const Facts& f);
std::string offersFirst(const Facts& f);
std::string offersAlso(const Facts& f);
std::string offersMore(const Facts& f);

}  // namespace trialSentences
