// Why no camera is there, from trees built as the kernel, the container managers and the
// sandboxes leave them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "diagnosis/v4l2/noCamera.h"
#include "diagnosis/words/sentences.h"
#include "tests/temporaryRoot.h"

namespace fs = std::filesystem;

namespace {

// Builds the answer of a driver whose node has the given capabilities. The struct starts zeroed,
// so fields not set here, such as the card and bus names, read as empty strings.
v4l2_capability capsOf(__u32 deviceCaps, const char* driver = "uvcvideo") {
    v4l2_capability caps{};
    std::strncpy(reinterpret_cast<char*>(caps.driver), driver, sizeof caps.driver);
    // The flag marks device_caps as filled in, as drivers report it, so the node's own
    // capabilities are the ones to judge by.
    caps.capabilities = deviceCaps | V4L2_CAP_DEVICE_CAPS;
    caps.device_caps = deviceCaps;
    return caps;
}

// One piece of a machine's tree: a file with its content under the root, or a node that
// answers as `caps` says.
struct Piece {
    // The form of the path decides what build() makes: one ending in a slash becomes a directory,
    // an empty one is skipped, and any other becomes a file.
    std::string path;
    std::string content;
};

// One machine and what must be said about it. build() turns `files` and `nodes` into a tree,
// explain() answers from `nodes` and `environment`, and the test compares the findings with `ids`
// and `sentences`.
struct NoCameraCase {
    const char* name;
    std::vector<Piece> files;
    std::map<std::string, __u32> nodes;  // "video1" -> its device capabilities
    std::map<std::string, std::string> environment;
    std::vector<std::string> ids;  // the findings, in order
    const char* sentences;         // all of them, one a line, as an extended regular expression
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const NoCameraCase& c, std::ostream* os) { *os << c.name; }

// Creates nothing; it lets a row of the table say openly that the video class directory is
// missing.
const Piece noClass{"", ""};
// The trailing slash makes this an empty directory, which is told apart from a missing one: "is
// empty" against "does not exist" in the expected sentences.
const Piece videoClass{"sys/class/video4linux/", ""};
// Enough to show that a USB bus exists, while the hub itself does not count as a plugged-in
// device: the first case expects "no USB device is plugged in", the second, without this piece,
// "there is no USB bus".
const Piece usbBus{"sys/bus/usb/devices/usb1/idVendor", "1d6b"};  // its root hub
const Piece qemu{"sys/class/dmi/id/sys_vendor", "QEMU"};
const Piece qemuProduct{"sys/class/dmi/id/product_name", "Standard PC (i440FX + PIIX, 1996)"};

// A webcam at USB 1-1 whose control interface 1-1:1.0 no driver took.
const std::vector<Piece> unboundWebcam = {
    {"sys/bus/usb/devices/1-1/idVendor", "046d"},
    {"sys/bus/usb/devices/1-1/idProduct", "0825"},
    {"sys/bus/usb/devices/1-1/manufacturer", "Logitech"},
    {"sys/bus/usb/devices/1-1/product", "HD Webcam C270"},
    {"sys/bus/usb/devices/1-1:1.0/bInterfaceClass", "0e"},
    {"sys/bus/usb/devices/1-1:1.0/bInterfaceSubClass", "01"},
    {"sys/bus/usb/devices/1-1:1.1/bInterfaceClass", "0e"},
    {"sys/bus/usb/devices/1-1:1.1/bInterfaceSubClass", "02"},  // its streaming interface
};

// Takes the list by value, so the shared constant stays as it is for the other cases. Added pieces
// come last, and build() would let them overwrite an earlier file of the same path.
std::vector<Piece> with(std::vector<Piece> pieces, std::initializer_list<Piece> more) {
    pieces.insert(pieces.end(), more);
    return pieces;
}

const __u32 metadata = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
const __u32 output = V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING;

// A macro, not a constant, because only literals join with the literal that follows them. The
// parentheses are escaped since the text is part of a regular expression, and the line break ends
// the first finding's line.
#define NO_DRIVER \
    "no camera was found: no video driver is loaded \\(/sys/class/video4linux does not exist\\)\n"

// Besides single signs, the rows fix which sign silences another. The unbound webcam with the
// driver loaded and the WSL kernel both sit on a QEMU machine, yet the virtual machine is not
// among their ids, whereas a container inside one yields both findings, the container first.
// "nothing-seen" stands only where no other sign is reported. In the expressions `.*` covers
// wording that a row leaves open; the parts written out must match exactly.
const NoCameraCase noCameraCases[] = {
    {"NoVideoClassAndNoSignOfWhy",
     {noClass, usbBus},
     {},
     {},
     {"devices.no-video-node", "devices.nothing-seen"},
     NO_DRIVER "nothing here shows why: no USB device is plugged in, and there is no sign of a "
               "container, WSL, a snap or flatpak, or a virtual machine; is the camera connected "
               "\\(lsusb lists it\\), or switched off by a key or in the firmware settings\\?\n"},
    {"AnEmptyClassAndNoUsbBus",
     {videoClass},
     {},
     {},
     {"devices.no-video-node", "devices.nothing-seen"},
     "no camera was found: the kernel has no video node \\(/sys/class/video4linux is empty\\)\n"
     "nothing here shows why: there is no USB bus, .*\n"},
    {"OnlyOutputAndMetadataNodes",
     {videoClass},
     {{"video0", output}, {"video2", metadata}},
     {},
     {"devices.none-captures", "devices.nothing-seen"},
     "no camera was found: none of the 2 video nodes captures video: 0 \\(/dev/video0, "
     "\"video0's name\"\\) is a video output node, 2 \\(/dev/video2, \"video2's name\"\\) is a "
     "metadata capture node\n"
     "nothing here shows why: .*\n"},
    {"AWebcamNoDriverTookWithTheDriverUnloaded",
     with(unboundWebcam, {noClass}),
     {},
     {},
     {"devices.no-video-node", "devices.usb-camera-unbound"},
     NO_DRIVER "a USB camera is plugged in but no driver took it: \"Logitech HD Webcam C270\" "
               "\\(USB ID 046d:0825, at USB 1-1\\); uvcvideo, the driver of USB cameras, is not "
               "loaded: load it \\(sudo modprobe uvcvideo\\); .*\n"},
    {"AWebcamNoDriverTookWithTheDriverLoaded",
     with(unboundWebcam, {{"sys/module/uvcvideo/refcnt", "0"}, qemu}),
     {},
     {},
     {"devices.no-video-node", "devices.usb-camera-unbound"},
     NO_DRIVER
     "a USB camera .* uvcvideo is loaded but did not take it: the kernel's messages "
     "tell why \\(sudo dmesg \\| grep -i uvc\\); unplug the camera and plug it in again\n"},
    {"AWebcamItsDriverTookIsNoSign",
     with(unboundWebcam, {{"sys/bus/usb/devices/1-1:1.0/driver/module", ""}, usbBus}),
     {},
     {},
     {"devices.no-video-node", "devices.nothing-seen"},
     NO_DRIVER "nothing here shows why: the one USB device plugged in is not a camera, .*\n"},
    {"Docker",
     {{".dockerenv", ""}},
     {},
     {},
     {"devices.no-video-node", "devices.container"},
     NO_DRIVER "this runs in a container \\(docker, told by /.dockerenv\\), which sees only the "
               "devices it was started with: start it with the camera passed in \\(docker run "
               "--device /dev/video0 ...\\), or run the tool outside it\n"},
    {"PodmanByItsEnvironment",
     {},
     {},
     {{"container", "podman"}},
     {"devices.no-video-node", "devices.container"},
     NO_DRIVER "this runs in a container \\(podman, told by container=podman\\), .*podman run "
               "--device /dev/video0.*\n"},
    {"KubernetesByTheCgroup",
     {{"proc/1/cgroup", "12:devices:/kubepods/burstable/pod1/abc\n"}},
     {},
     {},
     {"devices.no-video-node", "devices.container"},
     NO_DRIVER "this runs in a container \\(kubepods, told by /proc/1/cgroup\\), .*\n"},
    {"NodesThatDoNotCaptureInsideAContainer",
     {videoClass, {"run/.containerenv", ""}},
     {{"video0", metadata}},
     {},
     {"devices.none-captures", "devices.container"},
     "no camera was found: the one video node does not capture video: 0 \\(/dev/video0, \"video0's "
     "name\"\\) is a metadata capture node\n"
     "this runs in a container \\(podman, told by /run/.containerenv\\), .*\n"},
    {"Wsl",
     {{"proc/sys/kernel/osrelease", "5.15.153.1-microsoft-standard-WSL2"}, qemu},
     {},
     {},
     {"devices.no-video-node", "devices.wsl"},
     NO_DRIVER "this is WSL \\(kernel 5.15.153.1-microsoft-standard-WSL2\\), whose kernel sees a "
               "USB camera only once Windows attaches it: .*usbipd attach --wsl --busid BUSID.*\n"},
    {"Snap",
     {},
     {},
     {{"SNAP_NAME", "my-vision-app"}},
     {"devices.no-video-node", "devices.sandbox"},
     NO_DRIVER "this runs as the snap my-vision-app, which reaches cameras only through its camera "
               "interface: sudo snap connect my-vision-app:camera\n"},
    {"Flatpak",
     {{".flatpak-info", "[Application]\n"}},
     {},
     {{"FLATPAK_ID", "org.example.Vision"}},
     {"devices.no-video-node", "devices.sandbox"},
     NO_DRIVER "this runs in a flatpak sandbox \\(org.example.Vision\\), .*flatpak override --user "
               "--device=all org.example.Vision\n"},
    {"VirtualMachine",
     {qemu, qemuProduct, usbBus},
     {},
     {},
     {"devices.no-video-node", "devices.virtual-machine"},
     NO_DRIVER
     "this is a virtual machine \\(QEMU, Standard PC \\(i440FX \\+ PIIX, 1996\\)\\), which "
     "sees a USB camera only when the camera is passed through to it: .*\n"},
    {"ContainerInsideAVirtualMachine",
     {{".dockerenv", ""}, qemu},
     {},
     {},
     {"devices.no-video-node", "devices.container", "devices.virtual-machine"},
     NO_DRIVER "this runs in a container .*\nthis is a virtual machine \\(QEMU\\), .*\n"},
};

// Serves the table through TEST_P and also a plain TEST_F, which has no parameter and so must not
// call GetParam().
class NoCamera : public TemporaryRoot, public testing::WithParamInterface<NoCameraCase> {
protected:
    void SetUp() override { makeRoot({"dev"}); }

    void build(const NoCameraCase& c) {
        for (const Piece& piece : c.files) {
            // Has to come before the look at the last character, since back() on an empty string
            // is undefined.
            if (piece.path.empty()) continue;
            const fs::path file = root / piece.path;
            if (piece.path.back() == '/') {
                fs::create_directories(file);
                continue;
            }
            // An ofstream does not create missing directories; without this step the file would
            // silently not be written.
            fs::create_directories(file.parent_path());
            // The added line break imitates sysfs and procfs files, so the code under test has to
            // cope with it: "QEMU" is expected in the sentence without one. Content with its own
            // line break ends up with two.
            std::ofstream(file) << piece.content << '\n';
        }
        for (const auto& [name, caps] : c.nodes) {
            std::ofstream(root / "dev" / name);
            // A node needs its entry in the video class as well as its file in dev, as on a real
            // system.
            fs::create_directories(root / "sys/class/video4linux" / name);
            // The made-up name contains the node's own, so a sentence that pairs a node with
            // another's name fails: video2 must be shown as "video2's name".
            std::ofstream(root / "sys/class/video4linux" / name / "name") << name << "'s name\n";
        }
    }

    Findings explain(const NoCameraCase& c) {
        // Looks variables up in the case, not in the environment of the test run. A variable the
        // case does not list is reported as unset (nullopt), which differs from one set to an
        // empty string.
        const auto environment = [&](const std::string& name) -> std::optional<std::string> {
            const auto found = c.environment.find(name);
            if (found == c.environment.end()) return std::nullopt;
            return found->second;
        };
        const auto query = [&](const fs::path& node) -> std::optional<NodeAnswer> {
            // at() throws for a node the case does not list, so a query for an unexpected node
            // fails the test instead of getting an invented answer. The path is cut to its file
            // name because the map is keyed by "video0" and the like.
            return NodeAnswer{capsOf(c.nodes.at(node.filename().string())), false};
        };
        return explainNoCamera(root, environment, query);
    }
};

TEST_P(NoCamera, SaysWhatWasSeenAndNothingElse) {
    const NoCameraCase& c = GetParam();
    build(c);
    const Findings findings = explain(c);
    std::vector<std::string> ids;
    std::string sentences;
    for (const Finding& finding : findings) {
        ids.push_back(finding.id);
        // One line per finding, in the order returned, which is the layout the case's expression
        // is written for.
        sentences += sentenceOf(finding) + "\n";
    }
    // A finding too many or in the wrong place shows up here by its id, even where a loose `.*` in
    // the expression might let its text through.
    EXPECT_EQ(ids, c.ids);
    // MatchesRegex has to match the whole text, so anything said beyond the expected lines is a
    // failure as well.
    EXPECT_THAT(sentences, testing::MatchesRegex(c.sentences));
}

// The case's name becomes part of the test's name, so it has to be unique in the table and may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Signs, NoCamera, testing::ValuesIn(noCameraCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A node that captures, a fed virtual camera, or a node that cannot be asked (it may be a
// camera this user may not open): nothing to explain.
TEST_F(NoCamera, ACameraOrANodeThatMightBeOneNeedsNoExplaining) {
    // A container sign is laid out on purpose: the empty results below then show that a possible
    // camera outweighs a sign that would otherwise be reported.
    std::ofstream(root / ".dockerenv");
    for (int n : {0, 1}) std::ofstream(root / "dev" / ("video" + std::to_string(n)));
    const auto none = [](const std::string&) { return std::optional<std::string>(); };
    const std::optional<NodeAnswer> answers[] = {
        NodeAnswer{capsOf(V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING), true},
        NodeAnswer{capsOf(V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING, "v4l2 loopback"), true},
        std::nullopt};
    for (const std::optional<NodeAnswer>& second : answers) {
        const auto query = [&](const fs::path& node) -> std::optional<NodeAnswer> {
            // The first node is a metadata node in every round, so the outcome hangs on the second
            // node's answer alone.
            if (node.filename() == "video0") return NodeAnswer{capsOf(metadata), false};
            return second;
        };
        EXPECT_TRUE(explainNoCamera(root, none, query).empty());
    }
    // An unfed virtual camera is no camera yet.
    const auto unfed = [](const fs::path&) -> std::optional<NodeAnswer> {
        // The same output capability is called "a video output node" in the table above; here the
        // driver's name turns it into a virtual camera waiting for a feed.
        return NodeAnswer{capsOf(V4L2_CAP_VIDEO_OUTPUT, "v4l2 loopback"), false};
    };
    const Findings findings = explainNoCamera(root, none, unfed);
    // Stops the test here when there is no finding, because front() on an empty list is undefined.
    ASSERT_FALSE(findings.empty());
    // No quoted name follows the path, unlike in the table, since this tree has no video class
    // entry to read a name from.
    EXPECT_THAT(sentenceOf(findings.front()),
                testing::HasSubstr("0 (/dev/video0) is a virtual camera that nothing feeds yet"));
}

}  // namespace
