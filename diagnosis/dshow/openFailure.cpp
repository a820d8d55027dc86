// Tries a DirectShow camera as a capture program would, and says which step failed and why.
#include "diagnosis/dshow/openFailure.h"

#include <errors.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "devices/dshowDevices.h"
#include "diagnosis/waiting.h"

namespace {

// Starting a real camera takes a second or two; a driver that takes longer does not answer.
constexpr std::chrono::seconds probeWait{10};
constexpr LONG stateWaitMs = 5000;

// The null renderer (qedit), which takes the frames and shows nothing.
const CLSID nullRenderer = {
    0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

// Windows' codes that capture programs take for a camera held by another application.
constexpr HRESULT genFailure = static_cast<HRESULT>(0x8007001F);
constexpr HRESULT noSystemResources = static_cast<HRESULT>(0x800705AA);
constexpr HRESULT busy = static_cast<HRESULT>(0x800700AA);
constexpr HRESULT deviceNotConnected = static_cast<HRESULT>(0x8007048F);

template <typename Interface>
void** as(Interface*& pointer) {
    return reinterpret_cast<void**>(&pointer);
}

const char* stepName(ProbeStep step) {
    switch (step) {
        case ProbeStep::Find:
            return "find";
        case ProbeStep::Bind:
            return "bind";
        case ProbeStep::Graph:
            return "graph";
        case ProbeStep::AddFilter:
            return "add-filter";
        case ProbeStep::Builder:
            return "builder";
        case ProbeStep::Renderer:
            return "renderer";
        case ProbeStep::Render:
            return "render";
        case ProbeStep::Run:
            return "run";
        case ProbeStep::Stop:
            return "stop";
    }
    return "try";
}

// Runs the graph; a start still under way is waited for, so that its failure is seen.
HRESULT startGraph(IMediaControl* control) {
    const HRESULT started = control->Run();
    if (started != S_FALSE) return started;
    OAFilterState state = State_Stopped;
    const HRESULT settled = control->GetState(stateWaitMs, &state);
    return FAILED(settled) ? settled : S_OK;
}

}  // namespace

ProbeFailure tryCamera(IMoniker* device, const CreateObject& create) {
    IBaseFilter* camera = nullptr;
    IGraphBuilder* graph = nullptr;
    ICaptureGraphBuilder2* builder = nullptr;
    IBaseFilter* sink = nullptr;
    IMediaControl* control = nullptr;
    ProbeFailure failure{ProbeStep::Stop, S_OK};
    // Records the first failure; false from then on, so that later steps are not tried.
    const auto passed = [&failure](ProbeStep step, HRESULT result) {
        if (FAILED(result)) failure = {step, result};
        return SUCCEEDED(result);
    };

    bool ok = passed(ProbeStep::Bind,
                     device->BindToObject(nullptr, nullptr, IID_IBaseFilter, as(camera)));
    ok = ok && passed(ProbeStep::Graph, create(CLSID_FilterGraph, IID_IGraphBuilder, as(graph)));
    ok = ok && passed(ProbeStep::AddFilter, graph->AddFilter(camera, L"Camera"));
    ok = ok && passed(ProbeStep::Builder,
                      create(CLSID_CaptureGraphBuilder2, IID_ICaptureGraphBuilder2, as(builder)));
    ok = ok && passed(ProbeStep::Builder, builder->SetFiltergraph(graph));
    ok = ok && passed(ProbeStep::Renderer, create(nullRenderer, IID_IBaseFilter, as(sink)));
    ok = ok && passed(ProbeStep::Renderer, graph->AddFilter(sink, L"Null renderer"));
    ok = ok &&
         passed(ProbeStep::Render, builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video,
                                                         camera, nullptr, sink));
    ok = ok && passed(ProbeStep::Run, graph->QueryInterface(IID_IMediaControl, as(control)));
    ok = ok && passed(ProbeStep::Run, startGraph(control));
    // A start that failed half-way is stopped too.
    if (control != nullptr) {
        const HRESULT stopped = control->Stop();
        if (ok) passed(ProbeStep::Stop, stopped);
    }

    IUnknown* const held[] = {control, sink, builder, graph, camera};
    for (IUnknown* reference : held) {
        if (reference != nullptr) reference->Release();
    }
    return failure;
}

std::optional<Finding> describeProbeFailure(int deviceIndex, const ProbeFailure& failure,
                                            const std::string& systemText) {
    if (failure.step == ProbeStep::Find || failure.result == deviceNotConnected) {
        Finding gone{"open.directshow-gone"};
        gone.facts["camera"] = deviceIndex;
        return gone;
    }
    if (SUCCEEDED(failure.result)) {
        Finding started{"open.directshow-started"};
        started.facts["camera"] = deviceIndex;
        return started;
    }
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(failure.result));
    Finding failed{"open.directshow-failed"};
    failed.facts["camera"] = deviceIndex;
    failed.facts["step"] = stepName(failure.step);
    failed.facts["result"] = code;
    failed.facts["systemText"] = systemText;
    if (failure.result == E_ACCESSDENIED) {
        failed.facts["remedy"] = "privacy-setting";
    } else if (failure.step == ProbeStep::Run && failure.result == noSystemResources) {
        // What Windows answers when a USB camera's stream finds no bandwidth or power left.
        failed.facts["remedy"] = "usb-bandwidth";
    } else if (failure.step == ProbeStep::Run &&
               (failure.result == genFailure || failure.result == busy)) {
        failed.facts["remedy"] = "close-other-application";
    }
    return failed;
}

std::string systemErrorText(HRESULT result) {
    char text[512] = {};
    DWORD length = 0;
    if (HRESULT_FACILITY(result) == FACILITY_ITF)
        length = AMGetErrorTextA(result, text, sizeof text);
    if (length == 0) {
        length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(result), 0, text, sizeof text, nullptr);
    }
    std::string words(text, length);
    words.erase(words.find_last_not_of(" \r\n.") + 1);
    return words;
}

// A stream Windows refused for want of bandwidth or power is told, and not tried in other modes.
std::optional<BandwidthRefused> whyNotOpened(int deviceIndex, const Tell& tell) {
    tell(waitingFor("directshow-probe", deviceIndex, probeWait.count()));
    auto answer = std::make_shared<std::promise<std::optional<Finding>>>();
    std::future<std::optional<Finding>> told = answer->get_future();
    // COM on a thread of its own, as the device walk has it; a driver that never answers
    // keeps only that thread.
    std::thread([deviceIndex, answer] {
        std::optional<Finding> reason;
        if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
            ProbeFailure failure{ProbeStep::Find, S_OK};
            if (IMoniker* device = findVideoInputDevice(deviceIndex)) {
                failure = tryCamera(device, [](REFCLSID kind, REFIID iid, void** object) {
                    return CoCreateInstance(kind, nullptr, CLSCTX_INPROC_SERVER, iid, object);
                });
                device->Release();
            }
            reason = describeProbeFailure(deviceIndex, failure, systemErrorText(failure.result));
            CoUninitialize();
        }
        answer->set_value(reason);
    }).detach();
    if (told.wait_for(probeWait) == std::future_status::timeout) {
        Finding silent{"open.directshow-no-answer"};
        silent.facts["camera"] = deviceIndex;
        silent.facts["seconds"] = probeWait.count();
        tell(silent);
        return std::nullopt;
    }
    if (const std::optional<Finding> reason = told.get()) tell(*reason);
    return std::nullopt;
}

// DirectShow tells nothing more of a camera that stopped, nor which cameras are virtual.
Findings whyFramesStopped(int, int) { return {}; }

std::optional<std::string> virtualCameraName(int) { return std::nullopt; }

std::map<long, std::string> programsHolding(int) { return {}; }
