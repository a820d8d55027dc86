// A DirectShow camera's settings, from fake IAMVideoProcAmp and IAMCameraControl interfaces
// that answer as wine's capture filter and a webcam's driver do.
#include <gtest/gtest.h>

#include <map>
#include <opencv2/videoio.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "diagnosis/dshow/cameraControls.h"
#include "tests/fakeCom.h"

namespace {

// Runs listDirectShowControls against fake settings interfaces and checks which CameraControl
// entries come back and how the helper predicates classify them. A test fills FakeSettings with a
// table from property number to Range and passes the fake's address in. GetRange and Get then
// answer from the same row, the first with the limits, step and default, the second with the
// current value and flags. A property without a row counts as unsupported, so the table alone
// decides what the camera has.
struct Range {
    long minimum, maximum, step, defaultValue, value, flags;
};

// One template can stand in for both interfaces because they declare GetRange, Set and Get with
// the same signatures.
template <typename Interface>
class FakeSettings : public Fake<Interface> {
public:
    explicit FakeSettings(std::map<long, Range> ranges) : ranges_(std::move(ranges)) {}
    HRESULT STDMETHODCALLTYPE GetRange(long property, long* minimum, long* maximum, long* step,
                                       long* defaultValue, long* caps) override {
        const auto found = ranges_.find(property);
        // The refusal leaves the output arguments unwritten, so a reader has to check the result
        // before it uses them.
        if (found == ranges_.end()) return E_PROP_ID_UNSUPPORTED;
        *minimum = found->second.minimum;
        *maximum = found->second.maximum;
        *step = found->second.step;
        *defaultValue = found->second.defaultValue;
        *caps = 3;
        // Every property in the table reports the same caps; rows differ in their mode only
        // through the flags that Get returns.
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Set(long, long, long) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Get(long property, long* value, long* flags) override {
        const auto found = ranges_.find(property);
        if (found == ranges_.end()) return E_PROP_ID_UNSUPPORTED;
        *value = found->second.value;
        *flags = found->second.flags;
        return S_OK;
    }

private:
    std::map<long, Range> ranges_;
};

// The reference points into the vector passed in, so that vector must outlive it. A missing name
// throws and fails the test with the name in the message.
const CameraControl& named(const std::vector<CameraControl>& controls, const std::string& name) {
    for (const CameraControl& control : controls) {
        if (control.name == name) return control;
    }
    throw std::runtime_error("no setting " + name);
}

TEST(DirectShowControls, WinesProcessingAmplifierAlone) {
    // Wine's capture filter: brightness, contrast, hue and saturation, no camera control.
    FakeSettings<IAMVideoProcAmp> amp({{VideoProcAmp_Brightness, {0, 255, 1, 128, 128, 2}},
                                       {VideoProcAmp_Contrast, {0, 255, 1, 128, 128, 2}},
                                       {VideoProcAmp_Hue, {-128, 128, 1, 0, 0, 2}},
                                       {VideoProcAmp_Saturation, {0, 255, 1, 128, 128, 2}}});
    // The null second argument is a camera without camera control, which has to be accepted and
    // simply adds no settings.
    const std::vector<CameraControl> controls = listDirectShowControls(&amp, nullptr);
    std::vector<std::string> names;
    for (const CameraControl& control : controls) names.push_back(control.name);
    EXPECT_EQ(names, (std::vector<std::string>{"brightness", "contrast", "hue", "saturation"}));
    const CameraControl& hue = named(controls, "hue");
    EXPECT_EQ(hue.property, cv::CAP_PROP_HUE);
    EXPECT_EQ(hue.minimum, -128);
    EXPECT_EQ(hue.value, 0);
    EXPECT_TRUE(provable(hue));
    EXPECT_EQ(directShowKind(hue), DirectShowKind::ProcAmp);
    EXPECT_EQ(directShowProperty(hue), VideoProcAmp_Hue);
    // The count is back at the fake's own single reference, so the reader gave back whatever it
    // took.
    EXPECT_EQ(amp.refs, 1UL) << "nothing kept";
}

TEST(DirectShowControls, AWebcamsCameraControlWithExposureInItsAutomaticMode) {
    FakeSettings<IAMVideoProcAmp> amp(
        {{VideoProcAmp_WhiteBalance, {2800, 6500, 10, 4600, 4600, 1}}});
    // Exposure counts in powers of two of a second: the value -6 is 2^-6 s, or 1/64 s. Its flags
    // are 1 where focus has 2, and that difference makes exposure owned by its automatic mode.
    FakeSettings<IAMCameraControl> camera({{CameraControl_Exposure, {-11, -2, 1, -6, -6, 1}},
                                           {CameraControl_Focus, {0, 250, 5, 0, 30, 2}}});
    const std::vector<CameraControl> controls = listDirectShowControls(&amp, &camera);
    const CameraControl& exposure = named(controls, "exposure");
    EXPECT_EQ(exposure.property, cv::CAP_PROP_EXPOSURE);
    EXPECT_EQ(exposure.unit, "log2 s");
    EXPECT_TRUE(ownedByItsAutomatic(exposure)) << "automatic now: watched, not written";
    EXPECT_EQ(directShowKind(exposure), DirectShowKind::Camera);
    const CameraControl& balance = named(controls, "white_balance");
    EXPECT_EQ(balance.property, cv::CAP_PROP_WHITE_BALANCE_BLUE_U);
    EXPECT_EQ(balance.unit, "K");
    EXPECT_TRUE(named(controls, "focus").movesParts);
    // Focus has the same flags, 2, as the hue that is provable in the test above; what sets it
    // apart is that it moves parts.
    EXPECT_FALSE(provable(named(controls, "focus")));
}

}  // namespace
