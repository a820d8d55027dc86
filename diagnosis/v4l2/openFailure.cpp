// Finds out why a V4L2 node would not open as a camera.
#include "diagnosis/v4l2/openFailure.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>

#include "devices/v4l2Devices.h"

namespace fs = std::filesystem;

namespace {

// The kernel keeps 15 characters of a program's name; whatever else /proc holds is not one.
constexpr std::size_t longestProcessName = 64;
// A line names this many programs that hold the node, and counts the rest.
constexpr std::size_t namedHolders = 8;

// Takes no root: this is the path as the user knows it and as the links in /proc spell it, so it
// serves both for the facts and for the match in processesHolding(). To reach the node itself, use
// nodePath().
std::string nodeName(int index) { return "/dev/video" + std::to_string(index); }

// Starts a finding with its "node" fact, so even one with nothing more to tell names the node.
Finding about(const char* id, int index) {
    Finding finding{id};
    finding.facts["node"] = nodeName(index);
    return finding;
}

// The list number of the node of the same device that captures video; -1 when there is none.
int captureNodeOfSameDevice(const fs::path& root, int index, const v4l2_capability& caps,
                            const NodeProbe& probe) {
    // The bus is what ties the nodes of one device together; without it there is nothing to match
    // by.
    const std::string bus = busInfo(caps);
    if (bus.empty()) return -1;
    // Walks upward, so the lowest-numbered matching node wins. Gaps in the numbering are passed
    // over, not taken for the end.
    for (int other = 0; other <= highestCameraIndex; ++other) {
        const fs::path node = nodePath(root, other);
        std::error_code error;
        if (other == index || !fs::exists(node, error)) continue;
        v4l2_capability otherCaps{};
        // The result is left aside on purpose: a node that answers the query but then fails, say
        // with EBUSY on its format, has filled otherCaps and is still the camera to point to.
        probe(node, &otherCaps);
        if (busInfo(otherCaps) == bus && capturesVideo(otherCaps)) return other;
    }
    return -1;
}

Finding notCapturing(const fs::path& root, int index, const v4l2_capability& caps,
                     const NodeProbe& probe) {
    // "captureIndex" and "captureNode" are set together or not at all, so a reader of the finding
    // must check that they are there.
    Finding finding = about("open.not-capture-node", index);
    finding.facts["kind"] = nodeKind(caps);
    const int camera = captureNodeOfSameDevice(root, index, caps, probe);
    if (camera >= 0) {
        finding.facts["captureIndex"] = camera;
        finding.facts["captureNode"] = nodeName(camera);
    }
    return finding;
}

// "crw-rw----", as ls writes it.
std::string modeText(mode_t mode) {
    std::string text = S_ISCHR(mode) ? "c" : S_ISDIR(mode) ? "d" : "-";
    const char* const letters = "rwxrwxrwx";
    // Bit 0 tests 0400, the owner's read, and bit 8 tests 0001, the others' execute: mode 0660 on
    // a character device gives "crw-rw----".
    for (int bit = 0; bit < 9; ++bit) {
        text += (mode & (0400 >> bit)) ? letters[bit] : '-';
    }
    return text;
}

std::string userName(uid_t uid) {
    // An id without an entry, as can happen in a container, is given as its number. The entry lies
    // in storage the next lookup may overwrite, so the name is copied out at once.
    const passwd* entry = ::getpwuid(uid);
    return entry ? entry->pw_name : std::to_string(uid);
}

std::string groupName(gid_t gid) {
    const group* entry = ::getgrgid(gid);
    return entry ? entry->gr_name : std::to_string(gid);
}

Finding noPermission(const fs::path& root, int index) {
    Finding finding = about("open.no-permission", index);
    struct stat info {};
    // stat() needs no permission on the node itself, so it works where opening was refused. Should
    // it fail, the finding goes out with the node alone.
    if (::stat(nodePath(root, index).c_str(), &info) != 0) return finding;
    finding.facts["owner"] = userName(info.st_uid);
    finding.facts["group"] = groupName(info.st_gid);
    finding.facts["mode"] = modeText(info.st_mode);
    // Both bits are needed because probeNode() opens for reading and writing: 0660 gives true,
    // 0640 false.
    finding.facts["groupMayUse"] = (info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    return finding;
}

Finding inUse(const fs::path& root, int index) {
    Finding finding = about("open.in-use", index);
    // Made an array before the loop, so that it is an empty list, not a missing fact, when no
    // holder can be found.
    finding.facts["holders"] = Facts::array();
    const std::map<long, std::string> holders = processesHolding(root, index);
    for (const auto& [pid, name] : holders) {
        if (finding.facts["holders"].size() == namedHolders) break;
        Facts holder = Facts::object();
        holder["pid"] = pid;
        holder["name"] = name;
        finding.facts["holders"].push_back(holder);
    }
    // Counted after the loop, from what was really listed: 11 holders give 8 named and 3 others.
    finding.facts["otherHolders"] = holders.size() - finding.facts["holders"].size();
    return finding;
}

}  // namespace

std::optional<Finding> explainOpenFailure(const fs::path& root, int index, const NodeProbe& probe) {
    // Zeroed first, so that capabilities of 0 after a probe that returned 0 means it told nothing
    // of the node; such a node is not reported as unable to capture.
    v4l2_capability caps{};
    const int error = probe(nodePath(root, index), &caps);
    switch (error) {
        case 0:
            if (caps.capabilities != 0 && !capturesVideo(caps)) {
                return notCapturing(root, index, caps, probe);
            }
            return std::nullopt;
        // Either the node is not there, or it is but no device answers behind it; both count as
        // gone.
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return about("open.gone", index);
        case EACCES:
        case EPERM:
            return noPermission(root, index);
        case EBUSY:
            return inUse(root, index);
        // The errno of an ioctl that the opened file does not know: something opened, but it does
        // not speak V4L2.
        case ENOTTY:
            return about("open.not-v4l2", index);
        default: {
            Finding finding = about("open.failed", index);
            finding.facts["errno"] = error;
            finding.facts["error"] = std::strerror(error);
            return finding;
        }
    }
}

std::optional<Finding> explainUnplugged(const fs::path& root, int index, int frames,
                                        const NodeProbe& probe) {
    const std::optional<Finding> reason = explainOpenFailure(root, index, probe);
    // Probes afresh once the frames have ended. A node that opens again by now, or fails for
    // another reason such as EBUSY, gives none.
    if (!reason || reason->id != "open.gone") return std::nullopt;
    Finding unplugged{"trial.unplugged"};
    unplugged.facts["node"] = nodeName(index);
    unplugged.facts["frames"] = frames;
    return unplugged;
}

std::map<long, std::string> processesHolding(const fs::path& root, int index) {
    const std::string target = nodeName(index);
    std::map<long, std::string> holders;
    std::error_code error;
    // The error_code forms keep the walk from throwing: a proc/ that cannot be read gives an empty
    // map, and an error midway ends the walk with what was found so far.
    for (fs::directory_iterator process(root / "proc", error), end; !error && process != end;
         process.increment(error)) {
        const std::string pid = process->path().filename().string();
        // Keeps the process directories and drops entries such as "self" or "meminfo". Nine digits
        // at most also keep std::stol below from overflowing, even where long has 32 bits.
        if (pid.empty() || pid.size() > 9 ||
            pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        if (pid == std::to_string(::getpid())) continue;
        std::error_code fdError;
        // The fd directory of another user's process is commonly closed to us; such a process is
        // passed over silently, so an empty result does not prove that nobody holds the node.
        for (fs::directory_iterator fd(process->path() / "fd", fdError), fdEnd;
             !fdError && fd != fdEnd; fd.increment(fdError)) {
            std::error_code linkError;
            // A node unplugged from under its holder reads "/dev/video0 (deleted)".
            const fs::path link = fs::read_symlink(fd->path(), linkError);
            if (link != target && link != target + " (deleted)") continue;
            std::string name;
            // Where comm cannot be read, as when the process has just ended, the name stays empty
            // and the process is listed all the same.
            std::getline(std::ifstream(process->path() / "comm"), name);
            name.resize(std::min(name.size(), longestProcessName));
            holders[std::stol(pid)] = name;
            // One match is enough: a process with several descriptors on the node is listed once.
            break;
        }
    }
    return holders;
}
