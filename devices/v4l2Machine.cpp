// The Linux machine and a V4L2 camera's identity: uname, udev's links and the USB device
// sysfs holds above the node.
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>

#include "devices/cameraIdentity.h"
#include "devices/machineIdentity.h"
#include "devices/v4l2Devices.h"

namespace fs = std::filesystem;

MachineIdentity machineIdentity() {
    MachineIdentity machine;
    utsname names{};
    if (::uname(&names) == 0) {
        machine.hostName = names.nodename;
        machine.kernel = names.release;
        machine.architecture = names.machine;
    }
    readMachineFiles("/", &machine);
    if (machine.osName.empty()) machine.osName = "Linux";
    return machine;
}

DeviceIdentity deviceIdentityUnder(const fs::path& root, int deviceIndex) {
    DeviceIdentity identity;
    const std::optional<NodeAnswer> answer =
        queryNode(root / ("dev/video" + std::to_string(deviceIndex)));
    identity.captures = answer && capturesVideo(answer->caps);
    for (const std::string& link : persistentCameraPathsUnder(root, deviceIndex)) {
        (link.rfind("/dev/v4l/by-id/", 0) == 0 ? identity.byId : identity.byPath).push_back(link);
    }
    std::error_code error;
    fs::path device = fs::canonical(
        root / ("sys/class/video4linux/video" + std::to_string(deviceIndex)) / "device", error);
    if (error) return identity;
    // The node's device is the USB interface; the USB device is the first folder above it that
    // has a vendor id, below /sys/devices itself.
    const fs::path top = fs::weakly_canonical(root / "sys/devices", error);
    for (; !device.empty() && device != top && device != device.root_path();
         device = device.parent_path()) {
        const std::optional<std::string> vendor = readAttribute(device / "idVendor");
        if (!vendor) continue;
        identity.vendorId = *vendor;
        identity.productId = readAttribute(device / "idProduct").value_or("");
        identity.serial = readAttribute(device / "serial").value_or("");
        identity.bus = readAttribute(device / "busnum").value_or("");
        identity.port = device.filename().string();
        break;
    }
    return identity;
}

DeviceIdentity deviceIdentity(int deviceIndex) { return deviceIdentityUnder("/", deviceIndex); }
