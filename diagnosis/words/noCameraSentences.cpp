// The words of why no camera was found, and what to do about it.
#include "diagnosis/words/noCameraSentences.h"

#include <map>

#include "diagnosis/words/sentenceWords.h"

using namespace sentenceWords;

namespace {

// A sentence names this many nodes, and counts the rest.
constexpr std::size_t namedNodes = 8;

// The kinds are spelled as the finding carries them, and each maps to a noun phrase with its
// article, so that noneCaptures can write it straight after "is".
std::string nodeKindWords(const std::string& kind) {
    // Built once, at the first call, and only read after that; a new kind of node needs a row here
    // to get words of its own.
    static const std::map<std::string, const char*> kinds = {
        {"metadata-capture", "a metadata capture node"},
        {"metadata-output", "a metadata output node"},
        {"memory-to-memory", "a memory-to-memory (codec or converter) node"},
        {"video-output", "a video output node"},
        {"vbi-capture", "a VBI capture node"},
        {"touch", "a touch sensor node"},
        {"virtual-camera-unfed", "a virtual camera that nothing feeds yet"}};
    const auto found = kinds.find(kind);
    // A kind without a row still gives a true sentence, because noneCaptures speaks only of nodes
    // that do not capture.
    return found != kinds.end() ? found->second : "a node that does not capture video";
}

// The text goes in as it is, without escaping: this is for a person to read, unlike the quoted
// codes in the program sentences, which are meant to be pasted into code.
std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

namespace noCameraSentences {

std::string noVideoNode(const Facts& f) {
    // A missing fact counts as false, so the finding must say outright that the directory exists
    // before the sentence calls it empty.
    if (!f.value("classDirectory", false)) {
        return "no camera was found: no video driver is loaded (/sys/class/video4linux does not "
               "exist)";
    }
    return "no camera was found: the kernel has no video node (/sys/class/video4linux is empty)";
}

// Builds one sentence for any number of nodes: first the count, then each node as index, device
// node, name if it has one, and kind. The finding must carry "nodes", since at() has no default to
// fall back on.
std::string noneCaptures(const Facts& f) {
    const Facts& nodes = f.at("nodes");
    // Number changes both halves of the phrase: with 1 node it reads "the one video node does not
    // capture video", with 3 it reads "none of the 3 video nodes captures video".
    std::string sentence =
        "no camera was found: " +
        (nodes.size() == 1 ? std::string("the one video node does not")
                           : "none of the " + std::to_string(nodes.size()) + " video nodes") +
        " capture" + (nodes.size() == 1 ? "" : "s") + " video: ";
    // Counts the nodes written so far; it decides the comma, stops the loop at the limit and gives
    // the remainder at the end.
    std::size_t told = 0;
    for (const Facts& node : nodes) {
        if (told == namedNodes) break;
        if (told > 0) sentence += ", ";
        sentence += decimal(node, "index") + " (" + text(node, "node");
        if (!text(node, "name").empty()) sentence += ", " + inQuotes(text(node, "name"));
        sentence += ") is " + nodeKindWords(text(node, "kind"));
        ++told;
    }
    // With 10 nodes the loop stops after 8 and this adds " and 2 more"; with 8 or fewer nothing is
    // left over and the list ends by itself.
    if (nodes.size() > told) sentence += " and " + std::to_string(nodes.size() - told) + " more";
    return sentence;
}

// Says which device it is, then splits on whether the driver is loaded, because the two cases need
// different remedies: loading the driver, or reading the kernel's messages.
std::string usbCameraUnbound(const Facts& f) {
    std::string name = text(f, "manufacturer");
    // Either half of the name may be missing: the space goes in only when both are there, so a
    // product alone is not quoted with a leading blank.
    if (!text(f, "product").empty()) name += (name.empty() ? "" : " ") + text(f, "product");
    std::string sentence = "a USB camera is plugged in but no driver took it: ";
    // With no name at all the empty quotes are left out, and the USB ID and place alone identify
    // the camera.
    if (!name.empty()) sentence += inQuotes(name) + " ";
    sentence += "(USB ID " + text(f, "vendorId") + ":" + text(f, "productId") + ", at USB " +
                text(f, "usbDevice") + ")";
    const std::string driver = text(f, "driver");
    // A missing "driverLoaded" reads as not loaded, so the advice then begins with modprobe. The
    // driver's name comes from the finding and appears both in the explanation and in the command.
    if (!f.value("driverLoaded", false)) {
        return sentence + "; " + driver +
               ", the driver of USB cameras, is not loaded: load it (sudo modprobe " + driver +
               "); if that fails, this kernel lacks it (install the distribution's full "
               "kernel)";
    }
    return sentence + "; " + driver +
           " is loaded but did not take it: the kernel's messages tell why (sudo dmesg | grep "
           "-i uvc); unplug the camera and plug it in again";
}

// The opening is shared, and the manager only picks the advice that ends it. The manager's name is
// printed as the finding gives it, so an unknown one is still named to the reader.
std::string container(const Facts& f) {
    const std::string manager = text(f, "manager");
    std::string sentence = "this runs in a container (" + manager + ", told by " + text(f, "sign") +
                           "), which sees only the devices it was started with: ";
    // Docker and Podman take the same arguments, so the manager's name serves as the command;
    // "oci" is no command, so its example uses docker.
    if (manager == "docker" || manager == "podman" || manager == "oci") {
        return sentence + "start it with the camera passed in (" +
               (manager == "oci" ? std::string("docker") : manager) +
               " run --device /dev/video0 ...), or run the tool outside it";
    }
    if (manager == "kubepods") {
        return sentence +
               "give the pod the camera (a device plugin, or a hostPath volume of "
               "/dev/video0 in a privileged pod), or run the tool outside it";
    }
    if (manager == "lxc") {
        return sentence +
               "pass the camera in (lxc config device add NAME video0 unix-char "
               "path=/dev/video0), or run the tool outside it";
    }
    if (manager == "systemd-nspawn") {
        return sentence +
               "start it with the camera passed in (--bind=/dev/video0 "
               "--property=DeviceAllow='/dev/video0 rw'), or run the tool outside it";
    }
    // Any other manager gets advice without a command, as no syntax is known for it here.
    return sentence + "pass the camera's /dev/video0 into it, or run the tool outside it";
}

std::string wsl(const Facts& f) {
    return "this is WSL (kernel " + text(f, "release") +
           "), whose kernel sees a USB camera only once Windows attaches it: in Windows, "
           "usbipd list, then usbipd attach --wsl --busid BUSID (usbipd-win), and the WSL kernel "
           "must have the UVC driver (CONFIG_USB_VIDEO_CLASS); or run the Windows build of this "
           "tool";
}

// Only "snap" is tested for; every other kind gets the flatpak words, so a third kind of sandbox
// would need a branch before them.
std::string sandbox(const Facts& f) {
    const std::string name = text(f, "name");
    if (text(f, "kind") == "snap") {
        return "this runs as the snap " + name +
               ", which reaches cameras only through its camera interface: sudo snap connect " +
               name + ":camera";
    }
    // A flatpak without a name drops the parentheses, and the command shows APP_ID for the reader
    // to replace.
    return "this runs in a flatpak sandbox" + (name.empty() ? "" : " (" + name + ")") +
           ", which reaches cameras only with device access: flatpak override --user "
           "--device=all " +
           (name.empty() ? std::string("APP_ID") : name);
}

std::string virtualMachine(const Facts& f) {
    std::string machine = text(f, "vendor");
    // The comma stands only between two known parts, so a vendor or a product alone is printed
    // plainly.
    if (!text(f, "product").empty()) machine += (machine.empty() ? "" : ", ") + text(f, "product");
    return "this is a virtual machine (" + machine +
           "), which sees a USB camera only when the camera is passed through to it: attach the "
           "camera to the virtual machine in its USB settings (its device list or menu)";
}

std::string nothingSeen(const Facts& f) {
    // The order matters: without a bus the count of devices means nothing, so the bus is asked
    // about first. After that 0, 1 and more devices each get their own grammar, and only the last
    // prints the number.
    std::string usb =
        !f.value("usbBus", false)     ? "there is no USB bus"
        : whole(f, "usbDevices") == 0 ? "no USB device is plugged in"
        : whole(f, "usbDevices") == 1
            ? "the one USB device plugged in is not a camera"
            : "none of the " + decimal(f, "usbDevices") + " USB devices plugged in is a camera";
    return "nothing here shows why: " + usb +
           ", and there is no sign of a container, WSL, a snap or flatpak, or a virtual "
           "machine; is the camera connected (lsusb lists it), or switched off by a key or in the "
           "firmware settings?";
}

// The sentence grows by what Windows knows: no device at all ends it with advice to connect one,
// otherwise the count is added and "troubled" decides whether a reason follows.
std::string noDirectShowDevice(const Facts& f) {
    const long long cameras = whole(f, "cameras");
    std::string sentence = "no camera was found: DirectShow lists no video input device";
    if (cameras == 0) {
        return sentence +
               ", and Windows knows no camera or imaging device: connect a camera, or "
               "install its driver";
    }
    sentence += ", though Windows knows " + std::to_string(cameras) + " camera or imaging " +
                (cameras == 1 ? "device" : "devices");
    // With a troubled device the sentence stops here, as the explanation below holds only for
    // devices that work; cameraWithProblem has the words for a device in trouble.
    if (whole(f, "troubled") > 0) return sentence;
    return sentence +
           " that works: it is one that only Media Foundation reaches (as infrared "
           "and Windows Hello cameras are), which this tool's OpenCV does not read";
}

std::string cameraWithProblem(const Facts& f) {
    std::string sentence = "Windows knows the camera " + inQuotes(text(f, "name")) + " (" +
                           text(f, "class") + " class) but ";
    // A disabled device is told apart first because the cure is simply to enable it; every other
    // state is reported by its problem code.
    if (text(f, "state") == "disabled") {
        return sentence +
               "it is disabled: enable it in the Device Manager (or in Settings, "
               "Bluetooth & devices, Cameras)";
    }
    return sentence + "it has problem code " + decimal(f, "problem") +
           ": open it in the Device Manager, which says what the code means; reinstall its "
           "driver, or unplug it and plug it in again";
}

std::string notInList(const Facts& f) {
    // Devices are numbered from 0, so 3 devices give "0 to 2"; a single one is named alone, since
    // "0 to 0" would read oddly. The device asked for is read as text, not as a number.
    const long long count = whole(f, "devices");
    return "device " + text(f, "device") + " is not in the list: " +
           (count == 0   ? std::string("no devices were found")
            : count == 1 ? std::string("the only device is 0")
                         : "the devices are 0 to " + std::to_string(count - 1));
}

}  // namespace noCameraSentences
