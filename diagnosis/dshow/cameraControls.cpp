// Lists a DirectShow camera's settings through IAMVideoProcAmp and IAMCameraControl.
#include "diagnosis/dshow/cameraControls.h"

#include <opencv2/videoio.hpp>
#include <thread>

#include "devices/dshowDevices.h"

namespace {

// A DirectShow property, its name, and what OpenCV 4's DirectShow back end reaches it with.
struct Known {
    // Goes into the low byte of CameraControl::id, so it has to stay within 0 to 255.
    long property;
    const char* name;
    int openCvProperty;
    const char* figure;
    const char* unit;
    bool movesParts;
};

// Rows are listed in this order, and listSettings takes the count from the array, so a new row
// needs no other change. Property numbers start at 0 in both interfaces, brightness here and pan
// below, which is why each table goes with its own DirectShowKind.
const Known procAmp[] = {
    {VideoProcAmp_Brightness, "brightness", cv::CAP_PROP_BRIGHTNESS, "brightness", "", false},
    {VideoProcAmp_Contrast, "contrast", cv::CAP_PROP_CONTRAST, "spread", "", false},
    {VideoProcAmp_Hue, "hue", cv::CAP_PROP_HUE, "hue", "", false},
    {VideoProcAmp_Saturation, "saturation", cv::CAP_PROP_SATURATION, "saturation", "", false},
    {VideoProcAmp_Sharpness, "sharpness", cv::CAP_PROP_SHARPNESS, "", "", false},
    {VideoProcAmp_Gamma, "gamma", cv::CAP_PROP_GAMMA, "brightness", "", false},
    {VideoProcAmp_WhiteBalance, "white_balance", cv::CAP_PROP_WHITE_BALANCE_BLUE_U, "", "K", false},
    {VideoProcAmp_BacklightCompensation, "backlight_compensation", cv::CAP_PROP_BACKLIGHT, "", "",
     false},
    {VideoProcAmp_Gain, "gain", cv::CAP_PROP_GAIN, "brightness", "", false},
};

// Exposure is in powers of two: -5 means 2^-5, or 1/32 of a second. It is the one row here that
// moves no parts.
const Known cameraControl[] = {
    {CameraControl_Pan, "pan", cv::CAP_PROP_PAN, "", "degrees", true},
    {CameraControl_Tilt, "tilt", cv::CAP_PROP_TILT, "", "degrees", true},
    {CameraControl_Roll, "roll", cv::CAP_PROP_ROLL, "", "degrees", true},
    {CameraControl_Zoom, "zoom", cv::CAP_PROP_ZOOM, "", "", true},
    {CameraControl_Exposure, "exposure", cv::CAP_PROP_EXPOSURE, "brightness", "log2 s", false},
    {CameraControl_Iris, "iris", cv::CAP_PROP_IRIS, "", "", true},
    {CameraControl_Focus, "focus", cv::CAP_PROP_FOCUS, "", "", true},
};

// Joins a table row with the range the driver gave. The current value is not known yet;
// listSettings adds it afterwards.
CameraControl fromRange(const Known& known, DirectShowKind kind, long minimum, long maximum,
                        long step, long defaultValue) {
    CameraControl control;
    // The kind goes above the low byte, so equal property numbers of the two interfaces get
    // different ids: exposure, property 4 of kind Camera (1), becomes 0x104. directShowKind and
    // directShowProperty undo this, so the three must change together.
    control.id =
        (static_cast<unsigned long>(kind) << 8) | static_cast<unsigned long>(known.property);
    control.name = known.name;
    // Only a range of exactly 0 to 1 is a switch; 0 to 2 is already an integer.
    control.type = minimum == 0 && maximum == 1 ? "boolean" : "integer";
    control.minimum = minimum;
    control.maximum = maximum;
    // Keeps the listed step positive even when a driver reports 0.
    control.step = step > 0 ? step : 1;
    control.defaultValue = defaultValue;
    control.property = known.openCvProperty;
    control.figure = known.figure;
    control.unit = known.unit;
    control.movesParts = known.movesParts;
    return control;
}

// A setting in its automatic mode reads the automatic value: watched, not written.
void markAutomatic(CameraControl& control, long flags) {
    // Serves both interfaces: CameraControl_Flags_Auto has the same value as this flag.
    if ((flags & VideoProcAmp_Flags_Auto) == 0) return;
    control.inactive = true;
    control.changesByItself = true;
}

// The settings of one interface that it gives a range for, with their values now.
template <typename Interface, std::size_t count>
void listSettings(Interface* settings, const Known (&known)[count], DirectShowKind kind,
                  std::vector<CameraControl>& controls) {
    for (const Known& setting : known) {
        long minimum = 0, maximum = 0, step = 0, defaultValue = 0, caps = 0;
        // A failed GetRange means the camera lacks this setting, so it is left out and the walk
        // goes on.
        if (FAILED(settings->GetRange(setting.property, &minimum, &maximum, &step, &defaultValue,
                                      &caps))) {
            continue;
        }
        CameraControl control = fromRange(setting, kind, minimum, maximum, step, defaultValue);
        long value = 0, flags = 0;
        // When Get fails the setting stays in the list with its range, but its value keeps the
        // default of CameraControl and it is not marked automatic.
        if (SUCCEEDED(settings->Get(setting.property, &value, &flags))) {
            control.value = value;
            markAutomatic(control, flags);
        }
        controls.push_back(std::move(control));
    }
}

}  // namespace

std::vector<CameraControl> listDirectShowControls(IAMVideoProcAmp* amp, IAMCameraControl* camera) {
    std::vector<CameraControl> controls;
    if (amp != nullptr) listSettings(amp, procAmp, DirectShowKind::ProcAmp, controls);
    if (camera != nullptr) listSettings(camera, cameraControl, DirectShowKind::Camera, controls);
    return controls;
}

// The two queries are independent, so a filter may give one interface and not the other.
void settingsInterfaces(IBaseFilter* filter, IAMVideoProcAmp** amp, IAMCameraControl** camera) {
    if (FAILED(filter->QueryInterface(IID_IAMVideoProcAmp, reinterpret_cast<void**>(amp)))) {
        *amp = nullptr;
    }
    if (FAILED(filter->QueryInterface(IID_IAMCameraControl, reinterpret_cast<void**>(camera)))) {
        *camera = nullptr;
    }
}

// Holds for ids packed by fromRange: 0x104 >> 8 is 1, Camera.
DirectShowKind directShowKind(const CameraControl& control) {
    return static_cast<DirectShowKind>(control.id >> 8);
}

long directShowProperty(const CameraControl& control) {
    return static_cast<long>(control.id & 0xff);
}

// No value means that COM did not start or the device could not be bound; an empty list means that
// the camera was reached but gave no range for any known setting.
std::optional<std::vector<CameraControl>> cameraControls(int deviceIndex) {
    std::optional<std::vector<CameraControl>> controls;
    // COM on a thread of its own, as the device walk has it.
    std::thread([&] {
        // Returns before CoUninitialize, which may only balance a CoInitializeEx that succeeded.
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return;
        if (IBaseFilter* filter = bindVideoInputDevice(deviceIndex)) {
            IAMVideoProcAmp* amp = nullptr;
            IAMCameraControl* camera = nullptr;
            settingsInterfaces(filter, &amp, &camera);
            controls = listDirectShowControls(amp, camera);
            // The interfaces and the filter have to be released before CoUninitialize ends COM on
            // this thread.
            if (amp != nullptr) amp->Release();
            if (camera != nullptr) camera->Release();
            filter->Release();
        }
        CoUninitialize();
    }).join();
    // The thread writes `controls` by reference; the join above makes it complete before it is
    // returned.
    return controls;
}
