// Tells why DirectShow lists no camera: the cameras Windows knows but keeps from it.
#include "diagnosis/dshow/noCamera.h"

#include <windows.h>
// After windows.h:
#include <cfgmgr32.h>
#include <setupapi.h>

#include "devices/dshowDevices.h"
#include "diagnosis/noCamera.h"

namespace {

// The device classes of cameras: "Camera" (Windows 10 and later) and "Image" (older drivers).
const GUID cameraClass = {
    0xca3e7ab9, 0xb4c3, 0x4ae6, {0x82, 0x51, 0x57, 0x9e, 0xf9, 0x33, 0x89, 0x0f}};
const GUID imageClass = {
    0x6bdd1fc6, 0x810f, 0x11d0, {0xbe, 0xc7, 0x08, 0x00, 0x2b, 0xe2, 0x09, 0x2f}};

// Gives an empty string when the property is absent, is not plain text or does not fit, which lets
// addClass fall back to another property.
std::string registryText(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
    // The buffer is 512 bytes and the call may fill 510, so the last character stays zero and ends
    // the text.
    wchar_t text[256] = {};
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type,
                                           reinterpret_cast<BYTE*>(text), sizeof text - 2,
                                           nullptr) ||
        type != REG_SZ) {
        return "";
    }
    return wideToNarrow(text, static_cast<int>(wcsnlen(text, 255)));
}

// Appends to `cameras`, so the calls for several classes build one list.
void addClass(const GUID& deviceClass, const char* className, std::vector<SystemCamera>& cameras) {
    // DIGCF_PRESENT leaves out devices that were installed once but are not there now.
    const HDEVINFO set = SetupDiGetClassDevsW(&deviceClass, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return;
    SP_DEVINFO_DATA device{};
    // SetupAPI refuses the structure unless its size is set first.
    device.cbSize = sizeof device;
    for (DWORD index = 0; index < 256 && SetupDiEnumDeviceInfo(set, index, &device); ++index) {
        SystemCamera camera;
        camera.deviceClass = className;
        camera.name = registryText(set, device, SPDRP_FRIENDLYNAME);
        if (camera.name.empty()) camera.name = registryText(set, device, SPDRP_DEVICEDESC);
        ULONG status = 0;
        ULONG problem = 0;
        // The problem code counts only while DN_HAS_PROBLEM is set; otherwise, or when the status
        // cannot be read, the camera is listed with problem 0.
        if (CM_Get_DevNode_Status(&status, &problem, device.DevInst, 0) == CR_SUCCESS &&
            (status & DN_HAS_PROBLEM)) {
            camera.problem = problem;
            camera.disabled = problem == CM_PROB_DISABLED;
        }
        cameras.push_back(std::move(camera));
    }
    SetupDiDestroyDeviceInfoList(set);
}

}  // namespace

std::vector<SystemCamera> systemCameras() {
    std::vector<SystemCamera> cameras;
    addClass(cameraClass, "Camera", cameras);
    addClass(imageClass, "Image", cameras);
    return cameras;
}

// The summary comes first and counts all cameras; those without trouble get no finding of their
// own.
Findings explainNoDirectShowCamera(const std::vector<SystemCamera>& cameras) {
    Finding none{"devices.no-directshow-device"};
    none.facts["cameras"] = cameras.size();
    none.facts["troubled"] = 0;
    Findings findings{none};
    for (const SystemCamera& camera : cameras) {
        if (!camera.disabled && camera.problem == 0) continue;
        Finding troubled{"devices.camera-problem"};
        troubled.facts["name"] = camera.name;
        troubled.facts["class"] = camera.deviceClass;
        troubled.facts["state"] = camera.disabled ? "disabled" : "problem";
        troubled.facts["problem"] = camera.problem;
        findings.push_back(std::move(troubled));
        // The summary was copied into the list, so it is updated there and not in `none`. Less the
        // summary itself, the size is the number of troubled cameras: after the second one, 3 - 1
        // = 2.
        findings.front().facts["troubled"] = findings.size() - 1;
    }
    return findings;
}

Findings whyNoCamera(const DeviceList& devices) {
    // One listed device is enough to skip the system's device list altogether.
    if (!devices.empty()) return {};
    return explainNoDirectShowCamera(systemCameras());
}
