// Turns what OpenCV's default back end gave into findings.
#include "diagnosis/defaultBackend.h"

#include "diagnosis/frameTiming.h"

namespace {

// What a back end said when asked again, as facts.
Facts refusalFacts(const BackendRefusal& refusal) {
    Facts said = Facts::object();
    said["started"] = refusal.started;
    said["element"] = refusal.element;
    said["message"] = refusal.message;
    said["detail"] = refusal.detail;
    said["cause"] = refusal.cause;
    return said;
}

}  // namespace

Finding passedOver(const std::string& backend, bool builtIn, const std::string& chosen,
                   int deviceIndex, const std::optional<BackendRefusal>& refusal,
                   const std::string& cameraFormat) {
    Finding finding{"default.passed-over"};
    finding.facts["backend"] = backend;
    finding.facts["builtIn"] = builtIn;
    finding.facts["chosen"] = chosen;
    finding.facts["device"] = deviceIndex;
    if (!builtIn) return finding;
    if (const std::optional<MissingPiece> missing = whatBackendLacks(backend)) {
        finding.facts["missing"] = missing->piece;
        finding.facts["package"] = missing->package;
    } else if (refusal) {
        finding.facts["refusal"] = refusalFacts(*refusal);
        if (!cameraFormat.empty()) finding.facts["cameraFormat"] = cameraFormat;
    }
    return finding;
}

// Also true where the platform cannot tell what is missing, as that gives none too.
bool worthAskingAgain(const std::string& backend) { return !whatBackendLacks(backend); }

Finding defaultBackendRead(int deviceIndex, const std::string& origin, const ModeRead& read,
                           const std::vector<std::string>& tried, const std::string& trialBackend,
                           const TakenFormat& taken, double trialFps,
                           const std::optional<BackendRefusal>& refusal, int trialType) {
    Finding finding{read.opened ? "default.backend" : "default.not-opened"};
    finding.facts["device"] = deviceIndex;
    finding.facts["origin"] = origin;
    if (!read.opened) {
        finding.facts["tried"] = tried;
        finding.facts["finished"] = read.finished;
        if (!read.error.empty()) finding.facts["error"] = read.error;
        return finding;
    }
    finding.facts["backend"] = read.backend;
    finding.facts["openSeconds"] = read.openSeconds;
    finding.facts["frames"] = read.frames;
    finding.facts["size"] = sizeFacts(read.size);
    finding.facts["fourcc"] = read.reportedFourcc;
    finding.facts["fps"] = read.fps;
    if (!read.error.empty()) finding.facts["error"] = read.error;
    if (read.frames == 0 && refusal) {
        finding.facts["refusal"] = refusalFacts(*refusal);
        if (!taken.fourcc.empty()) finding.facts["cameraFormat"] = taken.fourcc;
    }
    Facts trial = Facts::object();
    trial["backend"] = trialBackend;
    trial["size"] = sizeFacts(taken.size);
    trial["fps"] = trialFps;
    // Another type of frame (one grey channel where the trial had three) is told beside.
    const bool otherType = read.frameType >= 0 && trialType >= 0 && read.frameType != trialType;
    if (otherType) {
        finding.facts["type"] = cv::typeToString(read.frameType);
        trial["type"] = cv::typeToString(trialType);
    }
    finding.facts["trial"] = trial;
    // The tool's own way, or the same picture at much the same pace: a program gets what the
    // tool read.
    const bool sameSize = read.frames > 0 && read.size == taken.size;
    const bool samePace = trialFps <= 0 || read.fps <= 0 ||
                          (keepsUp(read.fps, trialFps) && keepsUp(trialFps, read.fps));
    finding.facts["sameAsTrial"] =
        read.backend == trialBackend || (sameSize && samePace && !otherType);
    // The tool's way is not named where a program gets the same picture at least as fast.
    const bool asFast = sameSize && read.fps > 0 && trialFps > 0 && keepsUp(read.fps, trialFps);
    finding.facts["trialBetter"] = !asFast;
    return finding;
}
