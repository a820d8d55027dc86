// Reads from sysfs what each streaming USB camera reserves, and on which controller.
#include "diagnosis/v4l2/usbBandwidth.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "devices/v4l2Devices.h"
#include "diagnosis/v4l2/openFailure.h"
#include "diagnosis/v4l2/usbDescriptors.h"

namespace fs = std::filesystem;

namespace {

// What a high-speed controller lets periodic transfers take of a microframe: 80 % of 7500
// bytes (USB 2.0, 5.6.4).
constexpr int highSpeedPeriodicBytes = 6000;

// A missing attribute gives -1, which callers tell from a real 0; text that does not begin with a
// number gives 0. Class codes need base 16: "0e" is 14 there, but 0 in base 10.
long number(const std::optional<std::string>& text, int base = 10) {
    return text ? std::strtol(text->c_str(), nullptr, base) : -1;
}

// The host controller a root hub `usbN` stands for: the device it hangs on and its driver.
Facts controllerOf(const fs::path& usbDevices, long bus) {
    Facts controller = Facts::object();
    const fs::path hub = usbDevices / ("usb" + std::to_string(bus));
    controller["bus"] = bus;
    std::error_code error;
    // Entries in sys/bus/usb/devices are links, so the hub has to be resolved first: only in the
    // real device tree is its parent directory the controller. The next line reads `error` before
    // read_symlink overwrites it.
    const fs::path device = fs::canonical(hub, error).parent_path();
    controller["controller"] = error ? "" : device.filename().string();
    const fs::path driver = fs::read_symlink(device / "driver", error);
    controller["driver"] = error ? "" : driver.filename().string();
    controller["product"] = readAttribute(hub / "product").value_or("");
    controller["speedMbps"] = number(readAttribute(hub / "speed"));
    return controller;
}

// The first capture node of the USB device at `device`: "/dev/video0", or empty.
std::string videoNodeOf(const fs::path& device) {
    std::error_code error;
    std::string first;
    int lowest = -1;
    // The nodes lie at depth 2 below the device, as in 1-4/1-4:1.0/video4linux/video0. Deeper
    // directories are not entered, which keeps the walk short.
    for (fs::recursive_directory_iterator entry(device, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry.depth() > 2) {
            entry.disable_recursion_pending();
            continue;
        }
        const std::string name = entry->path().filename().string();
        if (name.rfind("video", 0) != 0 || name.size() <= 5 ||
            name.find_first_not_of("0123456789", 5) != std::string::npos ||
            entry->path().parent_path().filename() != "video4linux") {
            continue;
        }
        // Compares numbers, not names, as directory order is arbitrary and "video10" sorts before
        // "video2" as text.
        const int index = std::atoi(name.c_str() + 5);
        if (lowest < 0 || index < lowest) {
            lowest = index;
            first = "/dev/" + name;
        }
    }
    return first;
}

Facts holdersOf(const fs::path& root, const std::string& node) {
    Facts holders = Facts::array();
    if (node.empty()) return holders;
    // Skips the ten characters of "/dev/video", so "/dev/video12" gives 12. The node must have the
    // form videoNodeOf returns; its empty result is dealt with above.
    for (const auto& [pid, name] : processesHolding(root, std::atoi(node.c_str() + 10))) {
        holders.push_back({{"pid", pid}, {"name", name}});
    }
    return holders;
}

// Whether this process holds `node` open, as `root`/proc/self tells.
bool heldHere(const fs::path& root, const std::string& node) {
    // processesHolding leaves this process out, so its own hold on the node is looked up
    // separately.
    std::error_code error;
    for (fs::directory_iterator fd(root / "proc/self/fd", error), end; !error && fd != end;
         fd.increment(error)) {
        std::error_code linkError;
        if (!node.empty() && fs::read_symlink(fd->path(), linkError) == node) return true;
    }
    return false;
}

}  // namespace

// Walks the descriptors as a chain in which each begins with its length and its type. An endpoint
// belongs to the last interface descriptor before it, so `inSetting` carries that state from one
// to the next.
std::optional<int> alternateSettingBytes(const std::string& descriptors, int interfaceNumber,
                                         int alternate) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(descriptors[at]); };
    // Stays empty until the setting is found and then starts at 0, so a setting without
    // isochronous endpoints gives 0, not none.
    std::optional<int> bytes;
    bool inSetting = false;
    int configurations = 0;
    // No device's descriptors are longer, and within them the sum stays well inside an int.
    const std::size_t end = std::min<std::size_t>(descriptors.size(), usbDescriptors::longest);
    for (std::size_t at = 0; at + 2 <= end;) {
        const std::size_t length = byte(at);
        // A length under 2 cannot cover the length and type bytes, and 0 would loop for ever. A
        // descriptor that runs past the end is cut off; what was summed before it is kept.
        if (length < 2 || at + length > end) break;
        const unsigned char type = byte(at + 1);
        // Interface and setting numbers start again in a second configuration, so going on could
        // add endpoints of a setting that is not the one asked for.
        if (type == usbDescriptors::configuration && ++configurations > 1) break;
        if (type == usbDescriptors::interface && length >= 9) {
            inSetting = byte(at + 2) == interfaceNumber && byte(at + 3) == alternate;
            if (inSetting) bytes = 0;
        } else if (type == usbDescriptors::endpoint && length >= 7 && inSetting) {
            const bool isochronous = (byte(at + 3) & 0x03) == 1;
            const int packetField = byte(at + 4) | (byte(at + 5) << 8);
            // Bits 0 to 10 are the packet size, bits 11 and 12 the extra transactions per
            // microframe. 0x1400 holds 1024 and 2, so it adds 1024 * 3 = 3072 bytes. `bytes` has a
            // value here because `inSetting` is set together with it.
            if (isochronous) *bytes += (packetField & 0x7ff) * (((packetField >> 11) & 0x3) + 1);
        }
        at += length;
    }
    return bytes;
}

// Tells root hubs, interfaces and devices apart by name: "usb1" is a hub, "1-4:1.1" an interface
// of the device "1-4", and a name with neither mark is skipped, as its interfaces have entries of
// their own.
Facts usbStreamingNow(const fs::path& root) {
    const fs::path usbDevices = root / "sys/bus/usb/devices";
    Facts now = Facts::object();
    now["streaming"] = Facts::array();
    now["controllers"] = Facts::array();
    std::error_code error;
    std::vector<fs::path> entries;
    for (fs::directory_iterator entry(usbDevices, error), end; !error && entry != end;
         entry.increment(error)) {
        entries.push_back(entry->path());
    }
    // Directory order is arbitrary; sorting lists cameras and controllers in the same order on
    // each run.
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
        const std::string name = entry.filename().string();
        if (name.rfind("usb", 0) == 0) {
            now["controllers"].push_back(controllerOf(usbDevices, std::atol(name.c_str() + 3)));
            continue;
        }
        const std::size_t colon = name.find(':');
        if (colon == std::string::npos) continue;
        const bool streamingInterface =
            number(readAttribute(entry / "bInterfaceClass"), 16) == usbDescriptors::videoClass &&
            number(readAttribute(entry / "bInterfaceSubClass"), 16) ==
                usbDescriptors::videoStreaming;
        const long alternate = number(readAttribute(entry / "bAlternateSetting"));
        // Drops setting 0 as well as the -1 of an attribute that could not be read.
        if (!streamingInterface || alternate <= 0) continue;
        const fs::path device = usbDevices / name.substr(0, colon);
        const long interfaceNumber = number(readAttribute(entry / "bInterfaceNumber"), 16);
        // Unreadable descriptors become an empty string, which gives none; the camera is then
        // still listed, with 0 bytes.
        const std::optional<int> bytes =
            alternateSettingBytes(usbDescriptors::readDescriptors(device).value_or(""),
                                  static_cast<int>(interfaceNumber), static_cast<int>(alternate));
        Facts camera = Facts::object();
        camera["node"] = videoNodeOf(device);
        camera["name"] = readAttribute(device / "product").value_or("");
        camera["usbDevice"] = name.substr(0, colon);
        camera["bus"] = number(readAttribute(device / "busnum"));
        camera["alternateSetting"] = alternate;
        camera["bytesPerMicroframe"] = bytes.value_or(0);
        camera["holders"] = holdersOf(root, camera["node"].get<std::string>());
        camera["heldHere"] = heldHere(root, camera["node"].get<std::string>());
        now["streaming"].push_back(camera);
    }
    return now;
}

std::optional<Finding> explainBandwidthRefusal(const fs::path& root, int index,
                                               const StreamProbe& probe) {
    std::error_code error;
    // The `device` link of a USB camera's node leads to the interface, such as 1-4:1.0. Its parent
    // directory is the USB device, which holds `busnum`.
    const fs::path interface = fs::canonical(
        root / ("sys/class/video4linux/video" + std::to_string(index)) / "device", error);
    if (error) return std::nullopt;
    const fs::path device = interface.parent_path();
    const long bus = number(readAttribute(device / "busnum"));
    // The bus is checked first, so the probe, which tries to stream, is not run on a node without
    // a USB bus number.
    if (bus < 0 || probe(nodePath(root, index)) != ENOSPC) return std::nullopt;
    Finding refused{"open.usb-bandwidth"};
    refused.facts["node"] = "/dev/video" + std::to_string(index);
    refused.facts["usbDevice"] = device.filename().string();
    refused.facts["bus"] = bus;
    // Read once, so that the list, the sum and the controllers in the finding describe the same
    // moment.
    const Facts now = usbStreamingNow(root);
    refused.facts["streaming"] = now["streaming"];
    long reserved = 0;
    for (const Facts& camera : now["streaming"])
        reserved += camera["bytesPerMicroframe"].get<long>();
    refused.facts["reservedBytes"] = reserved;
    refused.facts["periodicBytes"] = highSpeedPeriodicBytes;
    refused.facts["controllers"] = now["controllers"];
    return refused;
}
