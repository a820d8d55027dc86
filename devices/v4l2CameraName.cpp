// A camera named by a path: udev's links, followed to the /dev/videoN node they name.
#include <cctype>

#include "devices/cameraName.h"
#include "devices/v4l2Devices.h"

namespace fs = std::filesystem;

namespace {

// N of "/dev/videoN", for N from 0 to the highest camera number; none for another path.
std::optional<int> videoNumber(const std::string& path) {
    const std::string prefix = "/dev/video";
    if (path.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::string digits = path.substr(prefix.size());
    // Refuses "/dev/video", "/dev/video100" and "/dev/video07"; two digits at most also keep
    // std::stoi from overflowing.
    if (digits.empty() || digits.size() > 2 || (digits.size() > 1 && digits[0] == '0'))
        return std::nullopt;
    for (const char c : digits) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) return std::nullopt;
    }
    const int number = std::stoi(digits);
    if (number > highestCameraIndex) return std::nullopt;
    return number;
}

}  // namespace

CameraName resolveCameraNameUnder(const fs::path& root, const std::string& name) {
    CameraName resolved;
    const fs::path given(name);
    // Joining an absolute path would replace root, so its leading slash goes first: "/dev/video2"
    // under "/tmp/t" becomes "/tmp/t/dev/video2". A relative name is read from the working
    // directory, not from root.
    const fs::path inside = given.is_absolute() ? root / given.relative_path() : given;
    std::error_code error;
    // Looks at the link itself without following it, so a dangling link gets past here and
    // receives its own message below.
    const fs::file_status status = fs::symlink_status(inside, error);
    if (error || !fs::exists(status)) {
        resolved.why = "'" + name + "' does not exist";
        return resolved;
    }
    const fs::path target = fs::canonical(inside, error);
    if (error) {
        std::error_code unread;
        const fs::path link = fs::read_symlink(inside, unread);
        resolved.why =
            "'" + name + "' is a link to '" + link.generic_string() + "', which does not exist";
        return resolved;
    }
    // Root is resolved too, because the comparison that follows is purely textual:
    // "/tmp/t/dev/video2" against "/tmp/t" gives "/dev/video2".
    const fs::path top = fs::canonical(root, error);
    const std::string path = "/" + target.lexically_relative(top).generic_string();
    // Filled in even when the target is no camera node; only index tells whether one was found.
    resolved.node = path;
    resolved.index = videoNumber(path);
    if (!resolved.index) {
        resolved.why = "'" + name + "' leads to " + path + ", which is no camera node /dev/videoN";
    }
    return resolved;
}

CameraName resolveCameraName(const std::string& name) { return resolveCameraNameUnder("/", name); }
