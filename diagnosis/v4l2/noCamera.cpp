// Tells why no V4L2 camera is there, from the signs the kernel and the sandbox leave in files.
#include "diagnosis/v4l2/noCamera.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>

#include "diagnosis/noCamera.h"

namespace fs = std::filesystem;

namespace {

bool present(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool mentions(const std::string& text, const char* word) {
    return lowered(text).find(word) != std::string::npos;
}

std::string attribute(const fs::path& file) { return readAttribute(file).value_or(""); }

// The nodes /dev/video0 to /dev/video99 under `root`, none of which captures video, told as
// facts; none when one captures, or might.
std::optional<Facts> nodesThatDoNotCapture(const fs::path& root, const NodeQuery& query) {
    Facts nodes = Facts::array();
    for (int index = 0; index <= highestCameraIndex; ++index) {
        const std::string name = "video" + std::to_string(index);
        const fs::path node = root / "dev" / name;
        if (!present(node)) continue;
        const std::optional<NodeAnswer> answer = query(node);
        if (!answer) return std::nullopt;  // not to be asked: it may well be a camera
        std::string kind;
        if (isLoopback(answer->caps)) {
            if (loopbackFed(*answer)) return std::nullopt;
            kind = "virtual-camera-unfed";
        } else if (capturesVideo(answer->caps)) {
            return std::nullopt;
        } else {
            kind = nodeKind(answer->caps);
        }
        nodes.push_back({{"index", index},
                         {"node", "/dev/" + name},
                         {"name", attribute(root / "sys/class/video4linux" / name / "name")},
                         {"kind", kind}});
    }
    return nodes;
}

// USB interfaces of the video class's control subclass: one a camera.
bool isCameraInterface(const fs::path& interface) {
    return attribute(interface / "bInterfaceClass") == "0e" &&
           attribute(interface / "bInterfaceSubClass") == "01";
}

// A USB camera that no driver took, one finding each; `usbDevices` counts the USB devices.
Findings unboundUsbCameras(const fs::path& root, int& usbDevices) {
    Findings found;
    const fs::path devices = root / "sys/bus/usb/devices";
    std::error_code error;
    for (fs::directory_iterator it(devices, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::size_t colon = name.find(':');
        if (colon == std::string::npos) {
            if (name.rfind("usb", 0) != 0) ++usbDevices;  // root hubs are no devices to plug
            continue;
        }
        if (!isCameraInterface(it->path()) || present(it->path() / "driver")) continue;
        const fs::path device = devices / name.substr(0, colon);
        Finding camera{"devices.usb-camera-unbound"};
        camera.facts["usbDevice"] = name.substr(0, colon);
        camera.facts["interface"] = name;
        camera.facts["vendorId"] = attribute(device / "idVendor");
        camera.facts["productId"] = attribute(device / "idProduct");
        camera.facts["manufacturer"] = attribute(device / "manufacturer");
        camera.facts["product"] = attribute(device / "product");
        camera.facts["driver"] = "uvcvideo";
        camera.facts["driverLoaded"] = present(root / "sys/module/uvcvideo");
        found.push_back(std::move(camera));
    }
    std::sort(found.begin(), found.end(), [](const Finding& a, const Finding& b) {
        return a.facts["interface"].get<std::string>() < b.facts["interface"].get<std::string>();
    });
    return found;
}

// The container this runs in, by the first sign of one; none when there is no sign.
std::optional<Finding> container(const fs::path& root, const Environment& environment) {
    Finding inside{"devices.container"};
    const auto signOf = [&](const std::string& manager, const std::string& sign) {
        inside.facts["manager"] = manager;
        inside.facts["sign"] = sign;
        return inside;
    };
    if (present(root / ".dockerenv")) return signOf("docker", "/.dockerenv");
    if (present(root / "run/.containerenv")) return signOf("podman", "/run/.containerenv");
    if (const std::optional<std::string> manager = environment("container")) {
        if (!manager->empty()) return signOf(lowered(*manager), "container=" + *manager);
    }
    const std::string systemd = attribute(root / "run/systemd/container");
    if (!systemd.empty() && systemd != "wsl") {
        return signOf(lowered(systemd), "/run/systemd/container");
    }
    const std::string cgroup = attribute(root / "proc/1/cgroup");
    for (const char* manager : {"docker", "kubepods", "libpod", "lxc", "containerd"}) {
        if (mentions(cgroup, manager)) {
            return signOf(manager == std::string("libpod") ? "podman" : manager, "/proc/1/cgroup");
        }
    }
    return std::nullopt;
}

std::optional<Finding> wsl(const fs::path& root) {
    const std::string release = attribute(root / "proc/sys/kernel/osrelease");
    if (!mentions(release, "microsoft") && !mentions(release, "wsl")) return std::nullopt;
    Finding inside{"devices.wsl"};
    inside.facts["release"] = release;
    return inside;
}

std::optional<Finding> sandbox(const fs::path& root, const Environment& environment) {
    Finding inside{"devices.sandbox"};
    if (const std::optional<std::string> snap = environment("SNAP_NAME")) {
        inside.facts["kind"] = "snap";
        inside.facts["name"] = *snap;
        return inside;
    }
    const std::optional<std::string> flatpak = environment("FLATPAK_ID");
    if (flatpak || present(root / ".flatpak-info")) {
        inside.facts["kind"] = "flatpak";
        inside.facts["name"] = flatpak.value_or("");
        return inside;
    }
    return std::nullopt;
}

// A virtual machine, by the firmware's maker and product as the hypervisors name them.
std::optional<Finding> virtualMachine(const fs::path& root) {
    const std::string vendor = attribute(root / "sys/class/dmi/id/sys_vendor");
    const std::string product = attribute(root / "sys/class/dmi/id/product_name");
    const std::string both = vendor + " " + product;
    bool virtualOne = false;
    for (const char* name : {"qemu", "vmware", "innotek", "virtualbox", "xen", "parallels", "bochs",
                             "kvm", "virtual machine"}) {
        virtualOne = virtualOne || mentions(both, name);
    }
    if (!virtualOne) return std::nullopt;
    Finding inside{"devices.virtual-machine"};
    inside.facts["vendor"] = vendor;
    inside.facts["product"] = product;
    return inside;
}

}  // namespace

std::optional<std::string> processEnvironment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

Findings explainNoCamera(const fs::path& root, const Environment& environment,
                         const NodeQuery& query) {
    // 1. No camera among the nodes, and what the nodes are.
    const std::optional<Facts> nodes = nodesThatDoNotCapture(root, query);
    if (!nodes) return {};
    Findings findings;
    if (nodes->empty()) {
        Finding none{"devices.no-video-node"};
        none.facts["classDirectory"] = present(root / "sys/class/video4linux");
        findings.push_back(std::move(none));
    } else {
        Finding none{"devices.none-captures"};
        none.facts["nodes"] = *nodes;
        findings.push_back(std::move(none));
    }
    // 2. The signs of why: a camera no driver took, then where this runs.
    int usbDevices = 0;
    const Findings unbound = unboundUsbCameras(root, usbDevices);
    findings.insert(findings.end(), unbound.begin(), unbound.end());
    const std::optional<Finding> inWsl = wsl(root);
    std::optional<Finding> causes[] = {container(root, environment), inWsl,
                                       sandbox(root, environment), std::nullopt};
    // A camera that reached the machine came through whatever virtual machine it is; WSL is
    // one, said as such.
    if (unbound.empty() && !inWsl) causes[3] = virtualMachine(root);
    for (std::optional<Finding>& cause : causes) {
        if (cause) findings.push_back(std::move(*cause));
    }
    // 3. Nothing seen: say where it was looked for.
    if (findings.size() == 1) {
        Finding looked{"devices.nothing-seen"};
        looked.facts["usbBus"] = present(root / "sys/bus/usb/devices");
        looked.facts["usbDevices"] = usbDevices;
        findings.push_back(std::move(looked));
    }
    return findings;
}

Findings whyNoCamera(const DeviceList&) { return explainNoCamera("/", processEnvironment); }
