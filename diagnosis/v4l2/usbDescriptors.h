// A USB device's descriptors as sysfs keeps them: the codes the tool looks for, and the file.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace usbDescriptors {

constexpr unsigned char configuration = 2;
constexpr unsigned char interface = 4;
constexpr unsigned char endpoint = 5;
constexpr unsigned char videoClass = 0x0e;
constexpr unsigned char videoStreaming = 0x02;
// Nothing a camera's descriptors hold is longer.
constexpr std::streamsize longest = 65536;

// The `descriptors` file of the USB device at `device`; none when it cannot be read.
inline std::optional<std::string> readDescriptors(const std::filesystem::path& device) {
    std::ifstream file(device / "descriptors", std::ios::binary);
    if (!file) return std::nullopt;
    std::string descriptors(longest, '\0');
    file.read(descriptors.data(), longest);
    descriptors.resize(static_cast<std::size_t>(file.gcount()));
    return descriptors;
}

}  // namespace usbDescriptors
