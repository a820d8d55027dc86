// The machine and the cameras' identities as JSON.
#include "report/identityReport.h"

// Takes the time as an argument and copies what gmtime returns, since that points to storage which
// the next call overwrites.
std::string utcTime(std::time_t at) {
    // Called from one thread at a time: the standard's gmtime serves both platforms.
    const std::tm utc = *std::gmtime(&at);
    // A four-digit year gives 20 characters and the terminating zero, so 32 bytes leave room to
    // spare.
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

Facts machineReport(const MachineIdentity& machine, std::time_t at) {
    Facts report = Facts::object();
    report["hostName"] = machine.hostName;
    report["time"] = utcTime(at);
    report["os"] = {{"name", machine.osName}, {"version", machine.osVersion}};
    report["kernel"] = machine.kernel;
    report["architecture"] = machine.architecture;
    if (!machine.model.empty()) report["model"] = machine.model;
    return report;
}

Facts deviceIdentityReport(const DeviceIdentity& identity) {
    Facts report = Facts::object();
    if (!identity.byId.empty()) report["byId"] = identity.byId;
    if (!identity.byPath.empty()) report["byPath"] = identity.byPath;
    // The vendor id decides for the whole `usb` object: once it is known the other four are
    // written even when empty, so a reader must expect empty strings there.
    if (!identity.vendorId.empty()) {
        report["usb"] = {{"vendorId", identity.vendorId},
                         {"productId", identity.productId},
                         {"serial", identity.serial},
                         {"bus", identity.bus},
                         {"port", identity.port}};
    }
    if (!identity.devicePath.empty()) report["devicePath"] = identity.devicePath;
    return report;
}
