// Proving settings on a camera faked by subclassing the library's capture type: each setting
// set, read back, seen in the picture and put back, whatever becomes of its proof.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <opencv2/videoio.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "capture/settings/controlProof.h"
#include "diagnosis/words/sentences.h"
#include "tests/scriptedCamera.h"

namespace {

// How the fake camera's driver treats one property.
struct Behaviour {
    // The value the driver holds now: get() returns it and an accepted set() replaces it.
    double value = 0;
    bool accepts = true;               // set() says yes
    // Empty means a write is kept as given. It never applies to the first value, so a clamped
    // setting can still be put back exactly.
    std::optional<double> clampTo;     // what a write reads back as, when the driver clamps
    bool shows = true;                 // the picture's brightness follows the value
    bool unreadable = false;           // get() answers -1
    bool throwsOnSet = false;          // the library raises on a write
    std::function<bool()> acceptsNow;  // overrides `accepts`, asked at each write
};

// A camera whose picture is a flat grey as bright as its brightness-like setting says.
class SettingsCamera : public ScriptedCamera {
public:
    // The script answers each read with a frame, so what a proof sees depends on retrieve() below
    // and on the settings.
    SettingsCamera() : ScriptedCamera([](int) { return Read::Frame; }) {}

    // The level starts at 100 and moves by the distance of each showing setting from its first
    // value. Brightness going from 128 to 65 gives 100 + 65 - 128 = 37. The clamp keeps the grey
    // in a byte: exposure going from 156 to 667 would give 611 and is drawn as 255.
    bool retrieve(cv::OutputArray image, int = 0) override {
        double level = 100;
        for (const auto& [property, behaviour] : properties) {
            if (behaviour.shows) level += behaviour.value - initial.at(property);
        }
        cv::Mat(48, 64, CV_8UC3, cv::Scalar::all(std::clamp(level, 0.0, 255.0))).copyTo(image);
        // Read for each frame, so a test can slow the camera down and speed it up again while a
        // proof is running.
        if (slowFrames) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return true;
    }

    // A property that was never added answers -1, just as an unreadable one does.
    double get(int property) const override {
        const auto found = properties.find(property);
        if (found == properties.end()) return -1;
        return found->second.unreadable ? -1 : found->second.value;
    }

    // The order of the checks matters: the attempt is recorded first, so refused, failing and
    // unknown writes show up in `writes` too; the value changes only once the driver has accepted.
    bool set(int property, double value) override {
        writes.emplace_back(property, value);
        auto found = properties.find(property);
        if (found == properties.end()) return false;
        Behaviour& behaviour = found->second;
        // Writing the first value does not raise, which leaves the proof a way to put the setting
        // back after the failure.
        if (behaviour.throwsOnSet && value != initial.at(property)) {
            throw cv::Exception(cv::Error::StsError, "driver gone", "set", "", 0);
        }
        // When acceptsNow is set it decides alone, so a setting's answer can depend on what
        // another one holds at that moment.
        const bool accepts = behaviour.acceptsNow ? behaviour.acceptsNow() : behaviour.accepts;
        if (!accepts) return false;
        // The clamp replaces only values other than the first one: with clamping(128, 100),
        // writing 65 stores 100, while writing 128 stores 128.
        behaviour.value =
            behaviour.clampTo && value != initial.at(property) ? *behaviour.clampTo : value;
        return true;
    }

    // Keeps the first value before the behaviour is moved away. Properties have to be added here
    // and not straight into the map, because retrieve() and set() look up `initial` with at(),
    // which throws for a missing key.
    void add(int property, Behaviour behaviour) {
        initial[property] = behaviour.value;
        properties[property] = std::move(behaviour);
    }

    std::map<int, Behaviour> properties;
    // The values at the time of add(): the baseline for the picture's level and what the tests
    // compare with after a proof.
    std::map<int, double> initial;
    // Each attempted write in order, whether or not it was accepted.
    std::vector<std::pair<int, double>> writes;
    // Atomic because the test changes it while a proof that outlived its deadline may still be
    // reading frames on another thread.
    std::atomic<bool> slowFrames{false};
};

// The builders below start from this one and change one trait at a time: a setting that is
// accepted, reads back and shows in the picture.
Behaviour plain(double value) {
    Behaviour behaviour;
    behaviour.value = value;
    return behaviour;
}
Behaviour refusing(double value) {
    Behaviour behaviour = plain(value);
    behaviour.accepts = false;
    return behaviour;
}
Behaviour clamping(double value, double to) {
    Behaviour behaviour = plain(value);
    behaviour.clampTo = to;
    return behaviour;
}
Behaviour unseen(double value) {
    Behaviour behaviour = plain(value);
    behaviour.shows = false;
    return behaviour;
}
// Built on unseen(), so neither get() nor the picture gives the write away.
Behaviour unreadable(double value) {
    Behaviour behaviour = unseen(value);
    behaviour.unreadable = true;
    return behaviour;
}

// Describes a setting as the list of controls would, with a range of 0 to 255. `now` should equal
// the value given to add(), or the control and the camera disagree about what to put back. The
// cases that expect a brightness sentence pass "brightness" as `figure`; without it the expected
// sentences speak of the value alone.
CameraControl setting(const char* name, int property, long long now, const char* figure = "") {
    CameraControl control;
    control.id = static_cast<unsigned long>(property);
    control.name = name;
    control.type = "integer";
    control.minimum = 0;
    control.maximum = 255;
    control.defaultValue = 128;
    control.value = now;
    control.property = property;
    control.figure = figure;
    return control;
}

// Hooks that record what the proofs asked of them.
struct Recorded {
    // The name and original value from each guard call, in order.
    std::vector<std::pair<std::string, long long>> guarded;
    int restores = 0;
    int releases = 0;
    // The errno the refusal hook answers for any control and value; 0 when a test sets none.
    int refusal = 0;
};

// The hooks hold the record by shared pointer, so a proof that runs on past its deadline can still
// call them after prove() has returned.
ControlHooks recording(const std::shared_ptr<Recorded>& recorded) {
    ControlHooks hooks;
    hooks.guard = [recorded](const CameraControl& control, long long original) {
        recorded->guarded.emplace_back(control.name, original);
    };
    hooks.restore = [recorded] {
        ++recorded->restores;
        return true;
    };
    hooks.release = [recorded] { ++recorded->releases; };
    hooks.refusal = [recorded](const CameraControl&, long long) { return recorded->refusal; };
    return hooks;
}

// The opener hands out this one camera whatever it is asked for, so the test can inspect it
// afterwards. The default limit of 30 seconds leaves ample room; only the deadline test passes a
// shorter one.
ControlProofs prove(const std::shared_ptr<SettingsCamera>& camera,
                    const std::vector<CameraControl>& controls, const ControlHooks& hooks,
                    std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return proveControls(
        0, controls, [camera](int, int) { return camera; }, hooks, limit);
}

std::vector<std::string> sentencesOf(const Findings& findings) {
    std::vector<std::string> sentences;
    for (const Finding& finding : findings) sentences.push_back(sentenceOf(finding));
    return sentences;
}

// One row of the table: a driver's behaviour, the control as listed, and what the proof must
// conclude from them.
struct VerdictCase {
    const char* name;
    Behaviour behaviour;
    CameraControl control;
    int refusal;  // the driver's errno for a refused write
    const char* verdict;
    const char* sentence;  // a part of the sentence
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the bytes of the struct.
void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.name; }

// A setting that its automatic counterpart keeps changing. The expected outcome is that it is
// watched and not written, unlike needingManual() below, which is inactive too but is still tried.
CameraControl owned(CameraControl control) {
    control.inactive = true;
    control.changesByItself = true;
    control.needs =
        "gain_automatic 0 (OpenCV does not reach it: v4l2-ctl -d /dev/video0 -c "
        "gain_automatic=0)";
    return control;
}

// Inactive without changing by itself: the write is attempted, and `needs` supplies the reason
// quoted in the refusal.
CameraControl needingManual(CameraControl control) {
    control.needs = "CAP_PROP_AUTO_EXPOSURE 1 (manual)";
    control.inactive = true;
    return control;
}

// The written values lie a quarter of the range away, 63 of 255, towards the middle: 128 goes down
// to 65 and 156 down to 93. The picture's figures come from SettingsCamera::retrieve(): 37 when
// the setting shows, an unchanged 100 when it does not.
const VerdictCase verdictCases[] = {
    {"TakenAndSeen", plain(128), setting("brightness", cv::CAP_PROP_BRIGHTNESS, 128, "brightness"),
     0, "taken",
     "brightness (CAP_PROP_BRIGHTNESS): set() to 65 and read back 65; the picture's mean "
     "brightness 100 → 37; put back to 128"},
    {"TakenWithoutEffect", unseen(128),
     setting("contrast", cv::CAP_PROP_CONTRAST, 128, "brightness"), 0, "no-effect",
     "but the picture did not move (mean brightness 100 → 100): set() and get() agree while the "
     "camera ignores it"},
    {"Clamped", clamping(128, 100), setting("gamma", cv::CAP_PROP_GAMMA, 128), 0, "clamped",
     "gamma (CAP_PROP_GAMMA): set() to 65, read back 100: the driver clamped or rounded it; put "
     "back to 128"},
    {"RefusedWithWhy", refusing(156),
     needingManual(setting("exposure", cv::CAP_PROP_EXPOSURE, 156)), EACCES, "refused",
     "exposure (CAP_PROP_EXPOSURE): set() to 93 was refused (EACCES: Permission denied; writable "
     "only with CAP_PROP_AUTO_EXPOSURE 1 (manual)); it stays 156"},
    {"HeldByItsAutomatic", plain(21), owned(setting("gain", cv::CAP_PROP_GAIN, 21)), 0, "owned",
     "gain (CAP_PROP_GAIN): its automatic setting holds it (it read 21 as the frames came), so it "
     "was watched, not written"},
    {"NotThereSaysGet", unreadable(128), setting("sharpness", cv::CAP_PROP_SHARPNESS, 128), 0,
     "unread", "was taken, but get() answers -1, OpenCV's \"not there\""},
};

class ProofVerdict : public testing::TestWithParam<VerdictCase> {};

// Runs one setting through a whole proof and checks both the machine-readable verdict and the
// wording built from it.
TEST_P(ProofVerdict, SaysWhatTheSettingDidAndPutsItBack) {
    const VerdictCase& c = GetParam();
    auto camera = std::make_shared<SettingsCamera>();
    camera->add(c.control.property, c.behaviour);
    auto recorded = std::make_shared<Recorded>();
    recorded->refusal = c.refusal;
    const ControlProofs proofs = prove(camera, {c.control}, recording(recorded));
    ASSERT_EQ(proofs.findings.size(), 1u);
    EXPECT_EQ(proofs.findings[0].facts["verdict"], c.verdict);
    EXPECT_THAT(sentenceOf(proofs.findings[0]), testing::HasSubstr(c.sentence));
    // Whatever it did, the camera holds its first value again, and the guard let go.
    EXPECT_EQ(camera->properties[c.control.property].value, camera->initial[c.control.property]);
    // Compared with the number of guard calls instead of a fixed count, so the check also fits a
    // setting that is never guarded: what matters is that no guard is left held.
    EXPECT_EQ(recorded->releases, static_cast<int>(recorded->guarded.size()));
    EXPECT_TRUE(camera->released);
}

// The generator turns each row's name into part of the test name, so the names must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Settings, ProofVerdict, testing::ValuesIn(verdictCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The verdict test compares only the final value, which would also match after a write that was
// put back; the empty list of writes rules that out.
TEST(Proofs, ASettingHeldByItsAutomaticIsNeverWritten) {
    auto camera = std::make_shared<SettingsCamera>();
    camera->add(cv::CAP_PROP_GAIN, plain(21));
    prove(camera, {owned(setting("gain", cv::CAP_PROP_GAIN, 21))},
          recording(std::make_shared<Recorded>()));
    EXPECT_TRUE(camera->writes.empty());
}

// The exact list of writes shows that the proofs do not overlap: brightness is back at 128 before
// contrast is touched. Contrast starts in the lower half, so it goes up, 40 + 63 = 103.
TEST(Proofs, OneAtATimeEachPutBackBeforeTheNextIsChanged) {
    auto camera = std::make_shared<SettingsCamera>();
    camera->add(cv::CAP_PROP_BRIGHTNESS, plain(128));
    camera->add(cv::CAP_PROP_CONTRAST, plain(40));
    CameraControl pan = setting("pan", cv::CAP_PROP_PAN, 0);
    // Pan is not added to the camera, but set() records an attempt before looking the property up,
    // so trying it would still appear in the list.
    pan.movesParts = true;
    prove(camera,
          {setting("brightness", cv::CAP_PROP_BRIGHTNESS, 128, "brightness"),
           setting("contrast", cv::CAP_PROP_CONTRAST, 40, "brightness"), pan},
          recording(std::make_shared<Recorded>()));
    EXPECT_EQ(camera->writes, (std::vector<std::pair<int, double>>{{cv::CAP_PROP_BRIGHTNESS, 65},
                                                                   {cv::CAP_PROP_BRIGHTNESS, 128},
                                                                   {cv::CAP_PROP_CONTRAST, 103},
                                                                   {cv::CAP_PROP_CONTRAST, 40}}))
        << "pan moves parts: not tried";
}

// A proof that raises, and one that passes the deadline: the setting goes back all the same.
TEST(Proofs, ASettingIsPutBackWhenItsProofRaises) {
    auto camera = std::make_shared<SettingsCamera>();
    Behaviour failing = plain(128);
    // Writing 65 raises, while writing 128 back works.
    failing.throwsOnSet = true;
    camera->add(cv::CAP_PROP_BRIGHTNESS, failing);
    auto recorded = std::make_shared<Recorded>();
    const ControlProofs proofs =
        prove(camera, {setting("brightness", cv::CAP_PROP_BRIGHTNESS, 128)}, recording(recorded));
    ASSERT_EQ(proofs.findings.size(), 1u);
    // The exception becomes a finding of its own instead of leaving prove().
    EXPECT_EQ(proofs.findings[0].id, "controls.error");
    // The last write is the first value, so the setting was put back after the exception. The cast
    // makes the pair's type match the entries of `writes`.
    EXPECT_EQ(camera->writes.back(), std::make_pair(int(cv::CAP_PROP_BRIGHTNESS), 128.0));
    EXPECT_EQ(recorded->releases, 1);
}

// A proof stuck in slow reads cannot put its setting back in time, so the caller has to do it
// through the restore hook, and the proof must still clean up when it finally ends.
TEST(Proofs, PastTheDeadlineTheSettingIsPutBackOutsideOpenCv) {
    auto camera = std::make_shared<SettingsCamera>();
    camera->add(cv::CAP_PROP_BRIGHTNESS, plain(128));
    camera->slowFrames = true;  // 200 ms a frame: the proof needs seconds
    auto recorded = std::make_shared<Recorded>();
    // In 1500 ms the camera delivers at most seven frames of 200 ms.
    const ControlProofs proofs =
        prove(camera, {setting("brightness", cv::CAP_PROP_BRIGHTNESS, 128, "brightness")},
              recording(recorded), std::chrono::milliseconds(1500));
    EXPECT_FALSE(proofs.finished);
    EXPECT_GE(recorded->restores, 1);
    // Full speed again, so the late proof can finish within the wait below.
    camera->slowFrames = false;
    // The late proof still ends, and puts its setting back through OpenCV too.
    for (int wait = 0; wait < 300 && !camera->released; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(camera->released);
    EXPECT_EQ(camera->properties[cv::CAP_PROP_BRIGHTNESS].value, 128);
}

// The range is 0 to 3 but only the listed entries are valid, so a value in range can still be one
// the camera does not offer.
CameraControl autoExposureMenu(long long now, std::vector<MenuEntry> entries) {
    CameraControl control = setting("auto_exposure", cv::CAP_PROP_AUTO_EXPOSURE, now);
    control.type = "menu";
    control.minimum = 0;
    control.maximum = 3;
    control.menu = std::move(entries);
    return control;
}

// Traces the whole sequence: exposure is refused while automatic, the mode is switched to manual,
// exposure is taken, and both go back. The menu is listed first, yet the exposure's refusal is the
// first finding, since it can only be shown while the mode is still automatic.
TEST(Exposure, ProvenAsAUserMeetsItRefusedWhileAutomaticThenManualAndBack) {
    auto camera = std::make_shared<SettingsCamera>();
    // Unseen, so switching the mode from 3 to 1 leaves the picture at 100 and the change in
    // brightness comes from the exposure alone.
    camera->add(cv::CAP_PROP_AUTO_EXPOSURE, unseen(3));
    Behaviour time = plain(156);
    // The camera owns this behaviour: it looks at the camera without keeping it alive.
    SettingsCamera* const driver = camera.get();
    // Exposure accepts writes only in mode 1. This also fixes the order of the way back: 156 has
    // to be written before the mode returns to 3, or that write would be refused and the time
    // would stay at 667.
    time.acceptsNow = [driver] {
        return driver->properties[cv::CAP_PROP_AUTO_EXPOSURE].value == 1;
    };
    camera->add(cv::CAP_PROP_EXPOSURE, time);
    CameraControl exposure =
        needingManual(setting("exposure_time_absolute", cv::CAP_PROP_EXPOSURE, 156, "brightness"));
    // A quarter of the range 3 to 2047 is 511, so the proof tries 156 + 511 = 667; in units of 100
    // µs that is 66.7 ms.
    exposure.minimum = 3;
    exposure.maximum = 2047;
    exposure.unit = "100 µs";
    auto recorded = std::make_shared<Recorded>();
    recorded->refusal = EACCES;
    const ControlProofs proofs =
        prove(camera,
              {autoExposureMenu(3, {{1, "Manual Mode"}, {3, "Aperture Priority Mode"}}), exposure},
              recording(recorded));
    // Six sentences: the refusal, the switch to manual, the accepted time, the summary, and the
    // code in C++ and in Python.
    const std::vector<std::string> lines = sentencesOf(proofs.findings);
    ASSERT_EQ(lines.size(), 6u) << testing::PrintToString(lines);
    EXPECT_THAT(lines[0], testing::HasSubstr("set() to 667 was refused (EACCES"));
    EXPECT_THAT(lines[1], testing::StartsWith("auto_exposure (CAP_PROP_AUTO_EXPOSURE): set() to 1 "
                                              "and read back 1"));
    EXPECT_THAT(lines[2], testing::HasSubstr("set() to 667 and read back 667; the picture's mean "
                                             "brightness 100 → 255"));
    // The remark on 0.75 and 0.25 depends on this menu: 0.75 rounds to entry 1, whereas 0.25
    // rounds to 0, which is not listed.
    EXPECT_EQ(lines[3],
              "exposure on camera 0, as proven here: while automatic (CAP_PROP_AUTO_EXPOSURE 3 "
              "(Aperture Priority Mode)), CAP_PROP_EXPOSURE was refused (EACCES: Permission "
              "denied); CAP_PROP_AUTO_EXPOSURE 1 switched it to manual (0.75 rounds to 1, so it "
              "means manual too; 0.25 rounds to 0, which this camera does not offer), then "
              "CAP_PROP_EXPOSURE 667 (in 100 µs: 66.7 ms) was taken and the mean brightness went "
              "100 → 255; back to automatic with CAP_PROP_AUTO_EXPOSURE 3 (Aperture Priority "
              "Mode); both put back");
    // The way back in words: the code after "in C++:" and "in Python:" is code alone.
    EXPECT_EQ(lines[4],
              "to set camera 0's exposure yourself (CAP_PROP_AUTO_EXPOSURE 3 puts it back to "
              "automatic), in C++: cv::VideoCapture camera(0, cv::CAP_V4L2); "
              "camera.set(cv::CAP_PROP_AUTO_EXPOSURE, 1); camera.set(cv::CAP_PROP_EXPOSURE, 667);");
    EXPECT_THAT(lines[5], testing::EndsWith("in Python: camera = cv2.VideoCapture(0, cv2.CAP_V4L2); "
                                            "camera.set(cv2.CAP_PROP_AUTO_EXPOSURE, 1); "
                                            "camera.set(cv2.CAP_PROP_EXPOSURE, 667)"));
    // Both back as they were; the guard held automatic exposure while its time was proven.
    EXPECT_EQ(camera->properties[cv::CAP_PROP_AUTO_EXPOSURE].value, 3);
    EXPECT_EQ(camera->properties[cv::CAP_PROP_EXPOSURE].value, 156);
    // Exposure appears twice because it is tried twice, first while automatic and again once
    // manual is on. Each guard call carries the value to return to, and the three releases below
    // match the three entries.
    EXPECT_EQ(recorded->guarded,
              (std::vector<std::pair<std::string, long long>>{{"exposure_time_absolute", 156},
                                                              {"auto_exposure", 3},
                                                              {"exposure_time_absolute", 156}}));
    EXPECT_EQ(recorded->releases, 3);
    // Proven by the picture: its pair before and after, as brightness's would be.
    ASSERT_EQ(proofs.pictures.size(), 1u);
    EXPECT_EQ(proofs.pictures[0].control, "exposure_time_absolute");
    EXPECT_FALSE(proofs.pictures[0].before.empty());
    EXPECT_FALSE(proofs.pictures[0].after.empty());
}

// Here neither setting can be changed, so the findings stop at three and end with the reason, with
// no code offered that would fail on this camera.
TEST(Exposure, ACameraThatRefusesManualGetsNoCode) {
    auto camera = std::make_shared<SettingsCamera>();
    camera->add(cv::CAP_PROP_AUTO_EXPOSURE, refusing(3));
    camera->add(cv::CAP_PROP_EXPOSURE, refusing(156));
    const ControlProofs proofs =
        prove(camera,
              {autoExposureMenu(3, {{0, "Auto Mode"}, {1, "Manual Mode"}, {3, "Aperture"}}),
               setting("exposure_time_absolute", cv::CAP_PROP_EXPOSURE, 156, "brightness")},
              recording(std::make_shared<Recorded>()));
    const std::vector<std::string> lines = sentencesOf(proofs.findings);
    ASSERT_EQ(lines.size(), 3u) << testing::PrintToString(lines);
    EXPECT_THAT(lines[2], testing::EndsWith("CAP_PROP_AUTO_EXPOSURE 1 (manual) was refused, so "
                                            "OpenCV cannot set the time here"));
}

TEST(Proofs, ACameraThatDoesNotOpenIsSaid) {
    // Calls proveControls() directly, because prove() fixes the index at 0 and expects a
    // SettingsCamera. Index 3 shows that the sentence names the camera that was asked for.
    const ControlProofs proofs = proveControls(
        3, {setting("brightness", cv::CAP_PROP_BRIGHTNESS, 128)},
        [](int, int) {
            return std::make_shared<ScriptedCamera>([](int) { return Read::Frame; }, false);
        },
        recording(std::make_shared<Recorded>()), std::chrono::seconds(5));
    ASSERT_EQ(proofs.findings.size(), 1u);
    EXPECT_EQ(sentenceOf(proofs.findings[0]), "camera 3 could not be opened to prove its settings");
}

// The starting value is the second argument, not the control's own `value`, which stays 0 here
// while the results differ.
TEST(ProofValue, AnotherValidValueTowardsTheMiddle) {
    CameraControl brightness = setting("brightness", cv::CAP_PROP_BRIGHTNESS, 0);
    // A quarter of 255 is 63 in whole numbers: 128 - 63 = 65, 20 + 63 = 83 and 255 - 63 = 192.
    EXPECT_EQ(proofValue(brightness, 128), 65);  // from the upper half, down
    EXPECT_EQ(proofValue(brightness, 20), 83);   // from the lower half, up
    EXPECT_EQ(proofValue(brightness, 255), 192);
    brightness.minimum = 3;
    brightness.maximum = 11;
    // A quarter of this range is 2, less than one step, yet the result has to be another value on
    // the grid: 7 goes down to 3, and 3 goes up to 7.
    brightness.step = 4;  // 3, 7, 11
    EXPECT_EQ(proofValue(brightness, 7), 3);
    EXPECT_EQ(proofValue(brightness, 3), 7);
    // The copy keeps the step of 4, which must not matter for a switch: it simply goes to its
    // other end.
    CameraControl flag = brightness;
    flag.type = "boolean";
    flag.minimum = 0;
    flag.maximum = 1;
    EXPECT_EQ(proofValue(flag, 1), 0);
    flag.minimum = 5;  // a broken driver's switch: its ends, never 0 or 1
    flag.maximum = 9;
    EXPECT_EQ(proofValue(flag, 5), 9);
    EXPECT_EQ(proofValue(flag, 9), 5);
    // The result has to be a listed entry: from 3 it is 1, never the unlisted 2 in between.
    CameraControl menu = autoExposureMenu(3, {{1, "Manual Mode"}, {3, "Aperture Priority Mode"}});
    EXPECT_EQ(proofValue(menu, 3), 1);
}

}  // namespace
