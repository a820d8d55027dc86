// Puts DirectShow settings back through the camera's own filter, bound afresh: from a console
// control handler too (Ctrl+C, a closed console), which Windows runs on a thread of its own.
#include "capture/settings/controlGuard.h"

#include <dshow.h>
#include <windows.h>

#include <mutex>
#include <thread>
#include <vector>

#include "devices/dshowDevices.h"
#include "diagnosis/dshow/cameraControls.h"

namespace {

struct Guarded {
    DirectShowKind kind;
    long property;
    long value;
};

std::mutex lock;
int guardedDevice = -1;
std::vector<Guarded> guarded;
bool handlerInstalled = false;

// Writes every guarded setting back, newest first, on a COM thread of its own.
bool putBackAll(int device, std::vector<Guarded> settings) {
    bool all = false;
    std::thread([&] {
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return;
        if (IBaseFilter* filter = bindVideoInputDevice(device)) {
            IAMVideoProcAmp* amp = nullptr;
            IAMCameraControl* camera = nullptr;
            settingsInterfaces(filter, &amp, &camera);
            all = true;
            for (auto it = settings.rbegin(); it != settings.rend(); ++it) {
                HRESULT result = E_NOINTERFACE;
                if (it->kind == DirectShowKind::ProcAmp && amp != nullptr) {
                    result = amp->Set(it->property, it->value, VideoProcAmp_Flags_Manual);
                } else if (it->kind == DirectShowKind::Camera && camera != nullptr) {
                    result = camera->Set(it->property, it->value, CameraControl_Flags_Manual);
                }
                all = SUCCEEDED(result) && all;
            }
            if (amp != nullptr) amp->Release();
            if (camera != nullptr) camera->Release();
            filter->Release();
        }
        CoUninitialize();
    }).join();
    return all;
}

BOOL WINAPI putBackOnStop(DWORD) {
    restoreGuardedControls();
    return FALSE;  // then Windows ends the process as it would have
}

}  // namespace

void guardControl(int deviceIndex, const CameraControl& control, long long original) {
    const std::lock_guard<std::mutex> hold(lock);
    if (!handlerInstalled) handlerInstalled = SetConsoleCtrlHandler(putBackOnStop, TRUE) != 0;
    guardedDevice = deviceIndex;
    guarded.push_back(
        {directShowKind(control), directShowProperty(control), static_cast<long>(original)});
}

bool restoreGuardedControls() {
    int device = -1;
    std::vector<Guarded> settings;
    {
        const std::lock_guard<std::mutex> hold(lock);
        device = guardedDevice;
        settings = guarded;
    }
    if (settings.empty()) return false;
    return putBackAll(device, settings);
}

void releaseControlGuard() {
    const std::lock_guard<std::mutex> hold(lock);
    if (!guarded.empty()) guarded.pop_back();
}

// DirectShow's answer to a refused write is an HRESULT, not an errno: nothing to add.
int refusalOf(int, const CameraControl&, long long) { return 0; }
