// Finds out why a V4L2 node would not open as a camera, and says it in the user's terms.
#include "diagnosis/openFailureV4l2.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>

#include "devices/v4l2Devices.h"
#include "diagnosis/libcameraAttempt.h"
#include "diagnosis/mediaPipelineV4l2.h"

namespace fs = std::filesystem;

namespace {

std::string nodeName(int index) { return "/dev/video" + std::to_string(index); }

fs::path nodePath(const fs::path& root, int index) {
    // The right-hand part has no leading slash on purpose: joining an absolute path would discard
    // `root`. With "/" and 2 this gives /dev/video2.
    return root / ("dev/video" + std::to_string(index));
}

// What a node that does not capture video is, by its capabilities.
std::string nodeKind(const v4l2_capability& caps) {
    // The first match decides, so the order matters: a node with both memory-to-memory and output
    // capabilities is called a codec or converter, not an output.
    const __u32 kind = nodeCapabilities(caps);
    if (kind & V4L2_CAP_META_CAPTURE) return "a metadata capture node";
    if (kind & V4L2_CAP_META_OUTPUT) return "a metadata output node";
    if (kind & (V4L2_CAP_VIDEO_M2M | V4L2_CAP_VIDEO_M2M_MPLANE)) {
        return "a memory-to-memory (codec or converter) node";
    }
    if (kind & (V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_VIDEO_OUTPUT_MPLANE)) {
        return "a video output node";
    }
    if (kind & (V4L2_CAP_VBI_CAPTURE | V4L2_CAP_SLICED_VBI_CAPTURE)) return "a VBI capture node";
    if (kind & V4L2_CAP_TOUCH) return "a touch sensor node";
    return "a node that does not capture video";
}

// The list number of the node of the same device that captures video; -1 when there is none.
int captureNodeOfSameDevice(const fs::path& root, int index, const v4l2_capability& caps,
                            const NodeProbe& probe) {
    const std::string bus = busInfo(caps);
    // Without a bus there is nothing to compare, and nodes that could not be asked, whose bus is
    // empty as well, would seem to be the same device.
    if (bus.empty()) return -1;
    for (int other = 0; other <= highestCameraIndex; ++other) {
        const fs::path node = nodePath(root, other);
        std::error_code error;
        if (other == index || !fs::exists(node, error)) continue;
        v4l2_capability otherCaps{};
        // The result is ignored because the capabilities can be filled in even when the probe
        // fails: a camera that is busy is still found here. A node that told nothing keeps an
        // empty bus and does not match.
        probe(node, &otherCaps);
        if (busInfo(otherCaps) == bus && capturesVideo(otherCaps)) return other;
    }
    return -1;
}

std::string notCapturing(const fs::path& root, int index, const v4l2_capability& caps,
                         const NodeProbe& probe) {
    // For a metadata node 1 whose device captures on node 0, the text reads "/dev/video1 is not a
    // video capture node but a metadata capture node; choose 0 (/dev/video0), the same device's
    // camera".
    std::string text = nodeName(index) + " is not a video capture node but " + nodeKind(caps);
    const int camera = captureNodeOfSameDevice(root, index, caps, probe);
    if (camera < 0) return text + "; no node of the same device captures video";
    return text + "; choose " + std::to_string(camera) + " (" + nodeName(camera) +
           "), the same device's camera";
}

// "crw-rw----", as ls writes it.
std::string modeText(mode_t mode) {
    std::string text = S_ISCHR(mode) ? "c" : S_ISDIR(mode) ? "d" : "-";
    const char* const letters = "rwxrwxrwx";
    // 0400 is the owner's read bit, and each shift moves one letter to the right, down to 0001 for
    // the others' execute bit. Mode 0660 therefore gives "rw-rw----".
    for (int bit = 0; bit < 9; ++bit) {
        text += (mode & (0400 >> bit)) ? letters[bit] : '-';
    }
    return text;
}

std::string userName(uid_t uid) {
    // The entry lies in storage the C library reuses, so the name is copied into a string at once.
    // An id without an entry is shown as its number.
    const passwd* entry = ::getpwuid(uid);
    return entry ? entry->pw_name : std::to_string(uid);
}

std::string groupName(gid_t gid) {
    const group* entry = ::getgrgid(gid);
    return entry ? entry->gr_name : std::to_string(gid);
}

std::string noPermission(const fs::path& root, int index) {
    std::string text = "no permission to open " + nodeName(index);
    struct stat info {};
    // Reading a node's owner and mode needs no permission on the node itself, so this can work
    // although opening it was refused.
    if (::stat(nodePath(root, index).c_str(), &info) != 0) {
        return text + "; ask the administrator for access";
    }
    const std::string group = groupName(info.st_gid);
    text += " (owner " + userName(info.st_uid) + ", group " + group + ", mode " +
            modeText(info.st_mode) + ")";
    // Joining the group helps only if it may both read and write, since the node is opened for
    // both: 0660 gets the usermod advice, 0640 and 0600 do not.
    if ((info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP)) {
        return text + ": add your user to the group " + group + " (sudo usermod -aG " + group +
               " \"$USER\"), then log in again";
    }
    return text + ": only its owner may use it; ask the administrator for access";
}

// The name of every process under `root`/proc that holds the node open, by process id.
std::map<long, std::string> processesHolding(const fs::path& root, int index) {
    // Compared with the link targets under /proc, which hold the absolute device path, so `root`
    // is left out here.
    const std::string target = nodeName(index);
    std::map<long, std::string> holders;
    std::error_code error;
    // The error code forms of these calls do not throw, which matters as processes can end while
    // they are being listed; an error ends the loop and keeps the holders found so far.
    for (fs::directory_iterator process(root / "proc", error), end; !error && process != end;
         process.increment(error)) {
        const std::string pid = process->path().filename().string();
        // Only names made of digits are processes; this also keeps the `std::stol` below from
        // meeting other text.
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (pid == std::to_string(::getpid())) continue;
        std::error_code fdError;
        // The descriptors of another user's process usually cannot be listed. The loop then does
        // not run, and the process is missing from the result instead of failing the search.
        for (fs::directory_iterator fd(process->path() / "fd", fdError), fdEnd;
             !fdError && fd != fdEnd; fd.increment(fdError)) {
            std::error_code linkError;
            // A descriptor closed in the meantime gives an empty path, which does not equal the
            // target.
            if (fs::read_symlink(fd->path(), linkError) != target) continue;
            std::string name;
            std::getline(std::ifstream(process->path() / "comm"), name);
            holders[std::stol(pid)] = name.empty() ? "a program" : name;
            // One match is enough: a process with several descriptors on the node is listed once.
            break;
        }
    }
    return holders;
}

std::string inUse(const fs::path& root, int index) {
    const std::map<long, std::string> holders = processesHolding(root, index);
    std::string text = nodeName(index) + " is in use by another program";
    // An empty map does not mean that the node is free, since the driver or the open already said
    // it was busy; it means that no holder could be seen.
    if (holders.empty()) return text + " (one this user cannot see); close it and try again";
    const char* separator = ": ";
    for (const auto& [pid, name] : holders) {
        text += separator + name + " (process " + std::to_string(pid) + ")";
        // The first holder follows a colon and later ones a comma: ": a (process 12), b (process
        // 34)".
        separator = ", ";
    }
    return text + "; close it and try again";
}

}  // namespace

std::vector<std::string> whyNotOpened(int deviceIndex) {
    // The node's own state is asked first. An empty answer means that it opened and its format
    // could be set, or that it told no capabilities, and only then is a camera pipeline
    // considered.
    const std::string reason = explainOpenFailure("/", deviceIndex, probeNode);
    if (!reason.empty()) return {reason};
    const std::string pipeline =
        explainMediaPipeline("/", deviceIndex, probeNode, probeMediaDevice, probeStreaming);
    if (pipeline.empty()) return {};
    // Such a camera may still be read, through libcamera: try it, and say how.
    std::vector<std::string> lines{pipeline};
    v4l2_capability caps{};
    // Asked again because the explanations above return only text, while libcamera's attempt needs
    // the bus of this camera.
    probeNode(nodePath("/", deviceIndex), &caps);
    for (const std::string& line : tryLibcamera(busInfo(caps))) lines.push_back(line);
    return lines;
}

// Returns 0 or an error number. `caps` may be filled in although the result is not 0, because the
// format is tried after the capabilities are read; `captureNodeOfSameDevice` relies on that.
int probeNode(const fs::path& node, v4l2_capability* caps) {
    const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = askNode(fd, VIDIOC_QUERYCAP, caps);
    if (error == 0 && capturesVideo(*caps)) {
        v4l2_format format{};
        format.type = (nodeCapabilities(*caps) & V4L2_CAP_VIDEO_CAPTURE)
                          ? V4L2_BUF_TYPE_VIDEO_CAPTURE
                          : V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE;
        // Setting the very format just read leaves the camera as it was, yet draws EBUSY from a
        // driver that is streaming for someone else, which opening alone would not show.
        error = askNode(fd, VIDIOC_G_FMT, &format);
        // Another program's stream makes the driver refuse any change of format.
        if (error == 0) error = askNode(fd, VIDIOC_S_FMT, &format);
    }
    ::close(fd);
    return error;
}

// Turns the probe's error number into one sentence, or an empty string when the node gives no
// reason to blame it.
std::string explainOpenFailure(const fs::path& root, int index, const NodeProbe& probe) {
    v4l2_capability caps{};
    const int error = probe(nodePath(root, index), &caps);
    switch (error) {
        case 0:
            // Capabilities of 0 mean that the node told nothing of itself, so it is not declared a
            // non-capturing one.
            return caps.capabilities != 0 && !capturesVideo(caps)
                       ? notCapturing(root, index, caps, probe)
                       : std::string();
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return nodeName(index) +
                   " is gone: the camera was unplugged or switched off since it was listed; "
                   "connect it and start again";
        case EACCES:
        case EPERM:
            return noPermission(root, index);
        case EBUSY:
            return inUse(root, index);
        // The node opened but does not know the V4L2 query, so it belongs to some other kind of
        // driver.
        case ENOTTY:
            return nodeName(index) + " is not a V4L2 device";
        default:
            return nodeName(index) + " cannot be opened: " + std::strerror(error);
    }
}
