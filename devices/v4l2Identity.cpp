// A V4L2 camera found again by its bus and name, and the links udev keeps for it.
#include <algorithm>
#include <system_error>

#include "devices/cameraIdentity.h"
#include "devices/v4l2Devices.h"

namespace fs = std::filesystem;

namespace {

std::string videoNode(int index) { return "/dev/video" + std::to_string(index); }

// A capture node's bus and name; empty for a node that does not capture video.
std::string identityOf(const fs::path& node) {
    const std::optional<NodeAnswer> answer = queryNode(node);
    if (!answer || !capturesVideo(answer->caps)) return {};
    // The bus tells two cameras of the same model apart by their ports, and the card name tells
    // apart different cameras plugged into one port. The result looks like "usb-0000:00:14.0-1|HD
    // Camera".
    return busInfo(answer->caps) + "|" + fieldText(answer->caps.card, sizeof answer->caps.card);
}

}  // namespace

std::string cameraIdentity(int deviceIndex) { return identityOf(videoNode(deviceIndex)); }

std::optional<int> findCamera(const std::string& identity) {
    // identityOf returns an empty string for nodes that do not capture or cannot be asked, so an
    // empty identity would match the first of those.
    if (identity.empty()) return std::nullopt;
    for (int index = 0; index <= highestCameraIndex; ++index) {
        std::error_code missing;
        // Numbers can have gaps, so a missing node is passed over and the search goes on to the
        // highest index.
        if (!fs::exists(videoNode(index), missing)) continue;
        if (identityOf(videoNode(index)) == identity) return index;
    }
    return std::nullopt;
}

std::vector<std::string> persistentCameraPathsUnder(const fs::path& root, int deviceIndex) {
    std::error_code error;
    // Both sides of the comparison below are resolved through symbolic links, so a link to
    // "../../video0" matches, even when `root` itself lies behind a link.
    const fs::path node =
        fs::weakly_canonical(root / ("dev/video" + std::to_string(deviceIndex)), error);
    std::vector<std::string> paths;
    // A folder that does not exist sets `error` and gives an empty walk, so it adds nothing.
    for (const char* folder : {"dev/v4l/by-id", "dev/v4l/by-path"}) {
        std::vector<std::string> found;
        for (const fs::directory_entry& link : fs::directory_iterator(root / folder, error)) {
            std::error_code unreadable;
            if (fs::weakly_canonical(link.path(), unreadable) == node && !unreadable) {
                // Written as seen from `root`: under "/tmp/t", the link "/tmp/t/dev/v4l/by-id/cam"
                // becomes "/dev/v4l/by-id/cam".
                found.push_back("/" + link.path().lexically_relative(root).generic_string());
            }
        }
        // Directory order is unspecified; sorting each folder by itself makes the result
        // repeatable and keeps by-id ahead of by-path.
        std::sort(found.begin(), found.end());
        paths.insert(paths.end(), found.begin(), found.end());
    }
    return paths;
}

std::vector<std::string> persistentCameraPaths(int deviceIndex) {
    return persistentCameraPathsUnder("/", deviceIndex);
}

std::vector<std::pair<std::string, std::string>> cameraDetails(int deviceIndex) {
    const std::optional<NodeAnswer> answer = queryNode(videoNode(deviceIndex));
    // Unlike cameraIdentity, this does not ask for video capture, so a metadata node is described
    // too.
    if (!answer) return {};
    return {{"node", videoNode(deviceIndex)},
            {"driver", fieldText(answer->caps.driver, sizeof answer->caps.driver)},
            {"card", fieldText(answer->caps.card, sizeof answer->caps.card)},
            {"bus", busInfo(answer->caps)}};
}
