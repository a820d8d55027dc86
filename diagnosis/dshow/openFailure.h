// Why a DirectShow camera would not open or start, found by trying it step by step the way a
// DirectShow program does.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "diagnosis/openFailure.h"

// The steps of trying a camera, in order.
enum class ProbeStep { Find, Bind, Graph, AddFilter, Builder, Renderer, Render, Run, Stop };

// The first step that failed and its result; a result of S_OK: every step succeeded.
struct ProbeFailure {
    ProbeStep step;
    HRESULT result;
};

// Creates the objects a probe builds with (CoCreateInstance, or a test's fakes).
using CreateObject = std::function<HRESULT(REFCLSID kind, REFIID iid, void** object)>;

// Binds `device` to its filter, renders its capture pin into a null renderer in a filter
// graph, runs the graph and stops it. Every reference it takes is released on every path.
ProbeFailure tryCamera(IMoniker* device, const CreateObject& create);

// The failure as a finding: the step, the code and `systemText` (the system's words for it),
// and the remedy where the code is a known one ("open.directshow-failed"), or a camera that is
// gone ("open.directshow-gone"); "open.directshow-started" when every step succeeded.
std::optional<Finding> describeProbeFailure(int deviceIndex, const ProbeFailure& failure,
                                            const std::string& systemText);

// The system's words for `result`: DirectShow's for its own codes, Windows' for the rest.
std::string systemErrorText(HRESULT result);
