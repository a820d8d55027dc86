// Which machine and which camera a document speaks of, for documents read beside those of
// other machines: nothing in it names a person.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The machine: its host name, its operating system and version, the kernel, the architecture,
// and the board or machine model where the firmware tells it. Empty where it cannot be told.
struct MachineIdentity {
    std::string hostName;
    std::string osName;        // "Debian GNU/Linux", "Windows"
    std::string osVersion;     // "12", "10.0.19045"
    std::string kernel;        // "6.1.0-28-amd64"
    std::string architecture;  // "x86_64", "aarch64"
    std::string model;         // "Raspberry Pi 4 Model B Rev 1.4", "ThinkPad X1 Carbon"
};

// This machine's.
MachineIdentity machineIdentity();

// What the files under `root` tell of it (a test's tree): the system's name and version from
// etc/os-release (or usr/lib/os-release), the model from the device tree or else DMI. The
// other fields are left as they are.
void readMachineFiles(const std::filesystem::path& root, MachineIdentity* machine);

// The value of `key` in the text of an os-release file (KEY=value lines, the value quoted as a
// shell quotes it); none when the key is not there.
std::optional<std::string> osReleaseValue(const std::string& text, const std::string& key);

// What names one camera whatever its number: on Linux udev's links and, for a USB camera, its
// vendor and product id, serial number, bus and port; on Windows DirectShow's device path.
struct DeviceIdentity {
    std::vector<std::string> byId;    // /dev/v4l/by-id/... links to the node
    std::vector<std::string> byPath;  // /dev/v4l/by-path/... links to the node
    std::string vendorId;             // "046d", as sysfs writes it
    std::string productId;            // "0825"
    std::string serial;
    std::string bus;         // the USB bus number, "1"
    std::string port;        // the device's place on it, "1-1.2"
    std::string devicePath;  // DirectShow's, on Windows
    bool captures = false;   // it is a node that captures video (every DirectShow device is)
};

// Camera `deviceIndex`'s.
DeviceIdentity deviceIdentity(int deviceIndex);

// The same, from a tree under `root` (a test's).
DeviceIdentity deviceIdentityUnder(const std::filesystem::path& root, int deviceIndex);

// Whether the identity holds anything at all.
bool knowsDevice(const DeviceIdentity& identity);
