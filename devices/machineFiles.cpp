// What the system's files tell of the machine: os-release, the device tree, DMI.
#include <fstream>
#include <sstream>

#include "devices/machineIdentity.h"

namespace fs = std::filesystem;

namespace {

std::optional<std::string> fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A firmware's string: up to its first zero byte (the device tree ends its strings with one),
// without the blanks and line ends around it.
std::string firmwareString(std::string text) {
    text = text.substr(0, text.find('\0'));
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// One value as os-release writes it: bare, or in single or double quotes, with backslash
// escapes inside double quotes and outside quotes.
std::string unquoted(const std::string& value) {
    std::string out;
    char quote = 0;
    for (std::size_t k = 0; k < value.size(); ++k) {
        const char c = value[k];
        if (quote == 0 && (c == '"' || c == '\'')) {
            quote = c;
        } else if (quote != 0 && c == quote) {
            quote = 0;
        } else if (c == '\\' && quote != '\'' && k + 1 < value.size()) {
            out += value[++k];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> osReleaseValue(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    std::string line;
    std::optional<std::string> value;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, key.size() + 1, key + "=") != 0) continue;
        value = unquoted(line.substr(key.size() + 1));  // the last assignment wins, as in sh
    }
    return value;
}

void readMachineFiles(const fs::path& root, MachineIdentity* machine) {
    std::optional<std::string> release = fileText(root / "etc/os-release");
    if (!release) release = fileText(root / "usr/lib/os-release");
    if (release) {
        machine->osName = osReleaseValue(*release, "NAME").value_or("");
        machine->osVersion = osReleaseValue(*release, "VERSION_ID").value_or("");
    }
    for (const char* file :
         {"sys/firmware/devicetree/base/model", "sys/class/dmi/id/product_name"}) {
        if (const std::optional<std::string> model = fileText(root / file)) {
            machine->model = firmwareString(*model);
            if (!machine->model.empty()) break;
        }
    }
}

bool knowsDevice(const DeviceIdentity& identity) {
    return !identity.byId.empty() || !identity.byPath.empty() || !identity.vendorId.empty() ||
           !identity.devicePath.empty();
}
