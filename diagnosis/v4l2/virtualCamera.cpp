// Tells a v4l2loopback node by its driver and bus, and whether a program feeds it.
#include "diagnosis/v4l2/virtualCamera.h"

#include "diagnosis/v4l2/nodeProbe.h"

namespace fs = std::filesystem;

namespace {

Finding aboutCamera(const char* id, int index, const NodeAnswer& answer) {
    Finding finding{id};
    finding.facts["node"] = "/dev/video" + std::to_string(index);
    finding.facts["label"] = fieldText(answer.caps.card, sizeof answer.caps.card);
    return finding;
}

// The gate for the three functions below: a node that gives no answer and one of another driver
// both end in none, so a missing node never yields a finding here.
std::optional<NodeAnswer> loopbackAnswer(const fs::path& root, int index, const NodeQuery& query) {
    std::optional<NodeAnswer> answer = query(nodePath(root, index));
    if (!answer || !isLoopback(answer->caps)) return std::nullopt;
    return answer;
}

}  // namespace

std::optional<std::string> virtualCameraLabel(const fs::path& root, int index,
                                              const NodeQuery& query) {
    const std::optional<NodeAnswer> answer = loopbackAnswer(root, index, query);
    if (!answer) return std::nullopt;
    return fieldText(answer->caps.card, sizeof answer->caps.card);
}

std::optional<Finding> explainUnfedCamera(const fs::path& root, int index, const NodeQuery& query) {
    const std::optional<NodeAnswer> answer = loopbackAnswer(root, index, query);
    // Judges driver and feed from the same answer, so the node is queried once and cannot change
    // between the two checks.
    if (!answer || loopbackFed(*answer)) return std::nullopt;
    return aboutCamera("open.virtual-camera-unfed", index, *answer);
}

// Does not ask whether the node is fed now: it relies on the caller having seen the frames stop,
// and being a loopback node is then enough. Called on a healthy one, it would still report a
// stopped feed.
std::optional<Finding> explainStoppedFeed(const fs::path& root, int index, int frames,
                                          const NodeQuery& query) {
    const std::optional<NodeAnswer> answer = loopbackAnswer(root, index, query);
    if (!answer) return std::nullopt;
    Finding finding = aboutCamera("trial.feed-stopped", index, *answer);
    finding.facts["frames"] = frames;
    return finding;
}
