// Trying a DirectShow camera step by step, against fake COM objects that fail where a test
// says and count their references; and the sentences the failures become.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "diagnosis/dshow/openFailure.h"
#include "tests/fakeCom.h"
#include "tests/sentenceLines.h"

namespace {

// Where the fakes fail, and with what; every step not named here succeeds.
using Failures = std::map<ProbeStep, HRESULT>;

// A step missing from the map gives S_OK, so a test lists only what goes wrong.
HRESULT resultOf(const Failures& failures, ProbeStep step) {
    const auto found = failures.find(step);
    return found == failures.end() ? S_OK : found->second;
}

// Counts starts and stops even when they are set to fail, so a test can check that each Run was
// matched by a Stop.
class FakeControl : public Fake<IMediaControl> {
public:
    HRESULT STDMETHODCALLTYPE Run() override {
        ++runs;
        return runResult;
    }
    HRESULT STDMETHODCALLTYPE Stop() override {
        ++stops;
        return stopResult;
    }
    // The state always reads as running; only stateResult tells the caller that a start still
    // under way has failed.
    HRESULT STDMETHODCALLTYPE GetState(LONG, OAFilterState* state) override {
        *state = State_Running;
        return stateResult;
    }
    // The rest of IMediaControl plays no part in trying the camera.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Pause() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RenderFile(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddSourceFilter(BSTR, IDispatch**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_FilterCollection(IDispatch**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_RegFilterCollection(IDispatch**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StopWhenReady() override { return E_NOTIMPL; }

    HRESULT runResult = S_OK;
    HRESULT stopResult = S_OK;
    HRESULT stateResult = S_OK;
    int runs = 0;
    int stops = 0;
};

// Stands in for the filter graph and owns the media control that is asked for through it.
// AddFilter serves both the camera and the renderer, so each has a result of its own.
class FakeGraph : public Fake<IGraphBuilder> {
public:
    // The control keeps its own reference count, separate from the graph's. A media control that
    // is never released therefore shows up in control.refs and not in graph.refs.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, IID_IMediaControl)) {
            control.AddRef();
            *object = static_cast<IMediaControl*>(&control);
            return S_OK;
        }
        return Fake<IGraphBuilder>::QueryInterface(iid, object);
    }
    HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter*, LPCWSTR name) override {
        // The filter's name tells the two calls apart: exactly "Camera" is the camera, and any
        // other name is taken for the renderer. The name must not be null, since a wstring is
        // built from it.
        return std::wstring(name) == L"Camera" ? addCameraResult : addRendererResult;
    }
    // The rest of IGraphBuilder plays no part in trying the camera.
    HRESULT STDMETHODCALLTYPE RemoveFilter(IBaseFilter*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFilters(IEnumFilters**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindFilterByName(LPCWSTR, IBaseFilter**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ConnectDirect(IPin*, IPin*, const AM_MEDIA_TYPE*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Reconnect(IPin*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Disconnect(IPin*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Connect(IPin*, IPin*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Render(IPin*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RenderFile(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddSourceFilter(LPCWSTR, LPCWSTR, IBaseFilter**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetLogFile(DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Abort() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ShouldOperationContinue() override { return E_NOTIMPL; }

    FakeControl control;
    HRESULT addCameraResult = S_OK;
    HRESULT addRendererResult = S_OK;
};

class FakeBuilder : public Fake<ICaptureGraphBuilder2> {
public:
    // This result stands for the whole builder step, because the rig's creator never fails to
    // create the builder.
    HRESULT STDMETHODCALLTYPE SetFiltergraph(IGraphBuilder*) override { return graphResult; }
    HRESULT STDMETHODCALLTYPE RenderStream(const GUID* category, const GUID* type, IUnknown*,
                                           IBaseFilter*, IBaseFilter* sink) override {
        // True only if the capture category, the video type and a sink were all passed. It is
        // recorded before the result is returned, so it is set even when the connection is made to
        // fail.
        capturePinRendered = category != nullptr && IsEqualGUID(*category, PIN_CATEGORY_CAPTURE) &&
                             type != nullptr && IsEqualGUID(*type, MEDIATYPE_Video) &&
                             sink != nullptr;
        return renderResult;
    }
    // The rest of ICaptureGraphBuilder2 plays no part in trying the camera.
    HRESULT STDMETHODCALLTYPE GetFiltergraph(IGraphBuilder**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOutputFileName(const GUID*, LPCOLESTR, IBaseFilter**,
                                                IFileSinkFilter**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindInterface(const GUID*, const GUID*, IBaseFilter*, REFIID,
                                            void**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ControlStream(const GUID*, const GUID*, IBaseFilter*, REFERENCE_TIME*,
                                            REFERENCE_TIME*, WORD, WORD) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE AllocCapFile(LPCOLESTR, DWORDLONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyCaptureFile(LPOLESTR, LPOLESTR, int,
                                              IAMCopyCaptureFileProgress*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindPin(IUnknown*, PIN_DIRECTION, const GUID*, const GUID*, WINBOOL,
                                      int, IPin**) override {
        return E_NOTIMPL;
    }

    HRESULT graphResult = S_OK;
    HRESULT renderResult = S_OK;
    bool capturePinRendered = false;
};

// The device as a moniker: binding it yields the capture filter it holds, or the failure the test
// chose.
class CameraDevice : public FakeMoniker {
public:
    HRESULT STDMETHODCALLTYPE BindToObject(IBindCtx*, IMoniker*, REFIID iid,
                                           void** object) override {
        *object = nullptr;
        // The output has already been set to null, so a failed binding leaves the caller nothing
        // to release.
        if (FAILED(bindResult)) return bindResult;
        if (!IsEqualIID(iid, IID_IBaseFilter)) return E_NOINTERFACE;
        // The reference belongs to the caller, which raises the filter's count to 2 until it is
        // released.
        filter.AddRef();
        *object = static_cast<IBaseFilter*>(&filter);
        return S_OK;
    }

    // The filter has no pins to enumerate. It needs none, as FakeBuilder decides the connection
    // without looking at the filters it is given.
    FakeFilter filter{nullptr};
    HRESULT bindResult = S_OK;
};

// A camera, a graph, a builder and a null renderer that fail as `failures` says.
struct Rig {
    explicit Rig(const Failures& failures) {
        // Each step's result goes to the call that carries it out, so a new step needs its own
        // line here or its entry in the map has no effect. ProbeStep::Find has no such line.
        device.bindResult = resultOf(failures, ProbeStep::Bind);
        graph.addCameraResult = resultOf(failures, ProbeStep::AddFilter);
        graph.addRendererResult = resultOf(failures, ProbeStep::Renderer);
        builder.graphResult = resultOf(failures, ProbeStep::Builder);
        builder.renderResult = resultOf(failures, ProbeStep::Render);
        graph.control.runResult = resultOf(failures, ProbeStep::Run);
        graph.control.stopResult = resultOf(failures, ProbeStep::Stop);
        creation = resultOf(failures, ProbeStep::Graph);
    }

    ProbeFailure tryIt() {
        // The creator passed here takes the place of COM's own object creation and hands out the
        // rig's members. It captures the rig by pointer, so it must not be called after the rig is
        // gone.
        return tryCamera(&device, [this](REFCLSID kind, REFIID, void** object) {
            *object = nullptr;
            if (IsEqualCLSID(kind, CLSID_FilterGraph)) {
                // Of the three classes only the graph can fail to be created. The builder fails in
                // SetFiltergraph instead, and the renderer when it is added to the graph.
                if (FAILED(creation)) return creation;
                graph.AddRef();
                *object = static_cast<IGraphBuilder*>(&graph);
            } else if (IsEqualCLSID(kind, CLSID_CaptureGraphBuilder2)) {
                builder.AddRef();
                *object = static_cast<ICaptureGraphBuilder2*>(&builder);
            } else {
                // Any class other than the graph and the builder gets the renderer, so the class
                // identifier asked for is not checked here.
                renderer.AddRef();
                *object = static_cast<IBaseFilter*>(&renderer);
            }
            return S_OK;
        });
    }

    // Every object starts with one reference, held by the rig itself. A higher count means
    // tryCamera kept a reference, a lower one that it released too often.
    void expectAllReleased() const {
        for (ULONG refs : {device.refs, device.filter.refs, graph.refs, graph.control.refs,
                           builder.refs, renderer.refs}) {
            EXPECT_EQ(refs, 1u);
        }
    }

    CameraDevice device;
    FakeGraph graph;
    FakeBuilder builder;
    FakeFilter renderer{nullptr};
    HRESULT creation = S_OK;
};

// These literals are too large for the signed 32-bit HRESULT, hence the casts. Their top bit is
// set, so as HRESULTs they are negative and FAILED holds for them.
constexpr HRESULT busy = static_cast<HRESULT>(0x800700AA);
constexpr HRESULT genFailure = static_cast<HRESULT>(0x8007001F);
constexpr HRESULT noResources = static_cast<HRESULT>(0x800705AA);
constexpr HRESULT notConnected = static_cast<HRESULT>(0x8007048F);

struct ProbeCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    Failures failures;
    ProbeStep step;  // expected
    HRESULT result;  // expected
};

// A camera that starts without trouble is reported as Stop with S_OK, the same step as a failed
// stop; only the result tells the two apart. The last row sets two failures to show that the
// earlier one is reported and the later never reached.
const ProbeCase probeCases[] = {
    {"EveryStepSucceeds", {}, ProbeStep::Stop, S_OK},
    {"PrivacyDeniesTheFilter",
     {{ProbeStep::Bind, E_ACCESSDENIED}},
     ProbeStep::Bind,
     E_ACCESSDENIED},
    {"GoneAtBinding", {{ProbeStep::Bind, notConnected}}, ProbeStep::Bind, notConnected},
    {"NoFilterGraph", {{ProbeStep::Graph, E_OUTOFMEMORY}}, ProbeStep::Graph, E_OUTOFMEMORY},
    {"CameraNotAdded", {{ProbeStep::AddFilter, E_FAIL}}, ProbeStep::AddFilter, E_FAIL},
    {"NoBuilder", {{ProbeStep::Builder, E_NOINTERFACE}}, ProbeStep::Builder, E_NOINTERFACE},
    {"NoRenderer", {{ProbeStep::Renderer, E_FAIL}}, ProbeStep::Renderer, E_FAIL},
    {"PinNotConnected",
     {{ProbeStep::Render, VFW_E_CANNOT_CONNECT}},
     ProbeStep::Render,
     VFW_E_CANNOT_CONNECT},
    {"BusyAtRun", {{ProbeStep::Run, busy}}, ProbeStep::Run, busy},
    {"GenFailureAtRun", {{ProbeStep::Run, genFailure}}, ProbeStep::Run, genFailure},
    {"NoResourcesAtRun", {{ProbeStep::Run, noResources}}, ProbeStep::Run, noResources},
    {"StopFails", {{ProbeStep::Stop, E_UNEXPECTED}}, ProbeStep::Stop, E_UNEXPECTED},
    {"TheFirstFailureCounts",
     {{ProbeStep::Render, VFW_E_CANNOT_CONNECT}, {ProbeStep::Run, busy}},
     ProbeStep::Render,
     VFW_E_CANNOT_CONNECT},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ProbeCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

class Probe : public testing::TestWithParam<ProbeCase> {};

TEST_P(Probe, StopsAtTheFirstFailingStepAndReleasesEverything) {
    const ProbeCase& c = GetParam();
    Rig rig(c.failures);
    const ProbeFailure failure = rig.tryIt();
    EXPECT_EQ(failure.step, c.step);
    EXPECT_EQ(failure.result, c.result);
    // Checked for every row, because a failure halfway must release just what had been obtained up
    // to that point.
    rig.expectAllReleased();
    // A graph that was started is stopped again, whether or not it ran.
    EXPECT_EQ(rig.graph.control.stops, rig.graph.control.runs);
    // A row that fails early never gets to RenderStream, so the arguments of that call are checked
    // only where every step succeeds.
    if (c.failures.empty()) {
        EXPECT_TRUE(rig.builder.capturePinRendered);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, Probe, testing::ValuesIn(probeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Probe, AStartStillUnderWayIsWaitedForAndItsFailureSeen) {
    // S_FALSE is a success code, so a plain FAILED test on Run's result would take the camera for
    // started. The real outcome comes from GetState.
    Rig rig({{ProbeStep::Run, S_FALSE}});
    rig.graph.control.stateResult = E_ACCESSDENIED;
    const ProbeFailure failure = rig.tryIt();
    // The failure is seen in GetState but counts against the Run step, as the start is what
    // failed.
    EXPECT_EQ(failure.step, ProbeStep::Run);
    EXPECT_EQ(failure.result, E_ACCESSDENIED);
    rig.expectAllReleased();
}

TEST(ProbeSentence, SaysTheStepTheCodeTheSystemsWordsAndTheRemedy) {
    struct Row {
        // The system's words are given by the row and not asked of Windows, so the expected
        // sentences do not depend on its language.
        ProbeFailure failure;
        const char* systemText;
        std::string sentence;
    };
    const std::string start = "DirectShow could not start camera 1: ";
    // Two different codes lead to this remedy, busy and genFailure, and both only at the Run step.
    const std::string inUse =
        "; the camera is in use by another application: close it (a video call, another camera "
        "app) and try again";
    // Replaces the usual opening altogether, so no step or code is named. A device that is not
    // found and one that is no longer connected both get it.
    const std::string gone =
        "camera 1 is gone: the camera was unplugged or switched off since it was listed; "
        "connect it and start again";
    // A row with an empty system text expects no parentheses after the code. In the Stop row with
    // S_OK nothing failed, so the sentence says that the start worked and points to the likely
    // cause.
    const Row rows[] = {
        {{ProbeStep::Run, busy},
         "The requested resource is in use",
         start +
             "starting the camera (IMediaControl::Run) failed with 0x800700AA (The requested "
             "resource is in use)" +
             inUse},
        {{ProbeStep::Run, genFailure},
         "",
         start + "starting the camera (IMediaControl::Run) failed with 0x8007001F" + inUse},
        {{ProbeStep::Run, noResources},
         "x",
         start + "starting the camera (IMediaControl::Run) failed with 0x800705AA (x); Windows "
                 "had nothing left to start its stream with: the USB controller's bandwidth, "
                 "taken by cameras that stream on the same controller (the tool's own or another "
                 "program's), or the power of a hub without a supply of its own; plug it into a "
                 "port on another USB controller, or a powered hub, or stream one camera at a "
                 "time"},
        // The same code at another step is not taken for a camera in use.
        {{ProbeStep::Bind, busy},
         "",
         start + "binding the device to its capture filter failed with 0x800700AA"},
        {{ProbeStep::Bind, E_ACCESSDENIED},
         "Access is denied",
         start + "binding the device to its capture filter failed with 0x80070005 (Access is "
                 "denied); Windows does not let desktop apps use the camera: Settings > Privacy "
                 "& security > Camera, turn on \"Let desktop apps access your camera\""},
        {{ProbeStep::Render, VFW_E_CANNOT_CONNECT},
         "No combination of intermediate filters",
         start + "connecting the capture pin (RenderStream) failed with 0x80040217 (No "
                 "combination of intermediate filters)"},
        {{ProbeStep::Run, notConnected}, "", gone},
        {{ProbeStep::Find, S_OK}, "", gone},
        {{ProbeStep::Stop, S_OK},
         "",
         "asked on its own, DirectShow started camera 1 without an error, so what kept its "
         "frames from OpenCV did not show at the start; with other cameras streaming meanwhile, "
         "the USB controller's bandwidth is the usual cause (wine's DirectShow does not tell it "
         "either: its V4L2 layer writes \"libv4l2: error turning on stream: No space left on "
         "device\" and sends no frame)"},
    };
    for (const Row& row : rows) {
        // The 1 is the camera number that the sentences name as "camera 1".
        EXPECT_EQ(sentenceLine(describeProbeFailure(1, row.failure, row.systemText)), row.sentence);
    }
}

// Only the presence and the ending of the words are checked, since the words themselves vary with
// the language of Windows.
TEST(SystemErrorText, DirectShowsWordsForItsCodesWindowsWordsForTheRest) {
    EXPECT_FALSE(systemErrorText(E_ACCESSDENIED).empty());
    EXPECT_FALSE(systemErrorText(VFW_E_CANNOT_CONNECT).empty());
    const std::string text = systemErrorText(E_ACCESSDENIED);
    // System messages usually end in a full stop and a line break. Both have to go, because the
    // text is set in parentheses in the middle of a sentence, as in "(Access is denied); Windows
    // does not let".
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.back(), '.');
}

}  // namespace
