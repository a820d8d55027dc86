// The table of the kinds of finding, one row each: its identifier, its sentence, the page's
// section it goes in and the facts it carries.
#include "diagnosis/words/sentences.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <utility>
#include <vector>

#include "diagnosis/diagnostic.h"
#include "diagnosis/words/controlSentences.h"
#include "diagnosis/words/fleetSentences.h"
#include "diagnosis/words/freshnessSentences.h"
#include "diagnosis/words/kindSentences.h"
#include "diagnosis/words/longReadSentences.h"
#include "diagnosis/words/mediaFoundationSentences.h"
#include "diagnosis/words/noCameraSentences.h"
#include "diagnosis/words/programSentences.h"
#include "diagnosis/words/pythonSentences.h"
#include "diagnosis/words/sentenceWords.h"
#include "diagnosis/words/trialSentences.h"
#include "diagnosis/words/usbSentences.h"

using namespace sentenceWords;
using namespace trialSentences;

namespace {

// Third value of a fact's entry in the table, a word in place of a bare true; an entry without it
// takes the default its type sets. The mark does not tell what a sentence needs: python.cv2 leaves
// "python" and "backends" unmarked, yet pythonSentences::cv2 fetches both with at(), which throws
// when they are missing. Look at the sentence's own code before dropping a fact from a finding.
constexpr bool always = true;
// Short names that keep the rows below readable. A type belongs to a fact within one kind, not to
// the fact's name: "size" is an Object in trial.frames-read but a Text in libcamera.read, and
// "gone" is a Flag in long.stall but a Whole in long.summary. Any is for "colourCameras" in
// kind.values, which open.format-not-read has as a List.
constexpr FactType Text = FactType::Text, Whole = FactType::Whole, Number = FactType::Number,
                   Flag = FactType::Flag, Object = FactType::Object, List = FactType::List,
                   Any = FactType::Any;

// Keeps the table in a local static: it is built by the first call, once even with several
// threads, and lives until the program ends. Built at first use, it does not depend on the order
// in which the globals of different source files are set up. Each call gives the same vector, and
// findingKindOf relies on that, since its index holds pointers to the rows.
const std::vector<FindingKind>& kinds() {
    // A new kind needs one row here, with an identifier no other row has; findingKindOf, sectionOf
    // and sentenceOf then find it through the index. Nothing in these functions checks a finding
    // against the facts its row lists: the sentence's function meets whatever the finding carries.
    // So a change to a fact's name or type has to be made in the row, in the sentence and where
    // the finding is made, all together.
    static const std::vector<FindingKind> table = {
        {"devices.not-listed", [](const Facts& f) { return text(f, "error"); }, Section::Found,
         {{"error", Text}}},
        {"devices.no-video-node", noCameraSentences::noVideoNode, Section::Found,
         {{"classDirectory", Flag, always}}},
        {"devices.none-captures", noCameraSentences::noneCaptures, Section::Found,
         {{"nodes", List, always}}},
        {"devices.usb-camera-unbound", noCameraSentences::usbCameraUnbound, Section::Found,
         {{"usbDevice", Text, always}, {"interface", Text, always}, {"vendorId", Text, always},
          {"productId", Text, always}, {"manufacturer", Text, always}, {"product", Text, always},
          {"driver", Text, always}, {"driverLoaded", Flag, always}}},
        {"devices.container", noCameraSentences::container, Section::Found,
         {{"manager", Text, always}, {"sign", Text, always}}},
        {"devices.wsl", noCameraSentences::wsl, Section::Found,
         {{"release", Text, always}}},
        {"devices.sandbox", noCameraSentences::sandbox, Section::Found,
         {{"kind", Text, always}, {"name", Text, always}}},
        {"devices.virtual-machine", noCameraSentences::virtualMachine, Section::Found,
         {{"vendor", Text, always}, {"product", Text, always}}},
        {"devices.nothing-seen", noCameraSentences::nothingSeen, Section::Found,
         {{"usbBus", Flag, always}, {"usbDevices", Whole, always}}},
        {"devices.no-directshow-device", noCameraSentences::noDirectShowDevice, Section::Found,
         {{"cameras", Whole, always}, {"troubled", Whole, always}}},
        {"devices.camera-problem", noCameraSentences::cameraWithProblem, Section::Found,
         {{"name", Text, always}, {"class", Text, always}, {"state", Text, always},
          {"problem", Whole, always}}},
        {"devices.not-in-list", noCameraSentences::notInList, Section::Found,
         {{"device", Text, always}, {"devices", Whole, always}}},
        {"open.not-capture-node", notCaptureNode, Section::Found,
         {{"node", Text}, {"kind", Text}, {"captureIndex", Whole}, {"captureNode", Text}}},
        {"open.gone", gone, Section::Found,
         {{"node", Text}}},
        {"open.no-permission", noPermission, Section::Found,
         {{"node", Text, always}, {"owner", Text}, {"group", Text}, {"mode", Text},
          {"groupMayUse", Flag}}},
        {"open.in-use", inUse, Section::Found,
         {{"node", Text, always}, {"holders", List, always}, {"usbDevice", Text}, {"bus", Whole},
          {"streaming", List}, {"reservedBytes", Whole}, {"periodicBytes", Whole},
          {"controllers", List}, {"otherHolders", Whole}}},
        {"open.not-v4l2", [](const Facts& f) { return text(f, "node") + " is not a V4L2 device"; },
         Section::Found,
         {{"node", Text}}},
        {"open.failed",
         [](const Facts& f) { return text(f, "node") + " cannot be opened: " + text(f, "error"); },
         Section::Found,
         {{"node", Text}, {"error", Text}, {"errno", Whole}}},
        {"open.media-controller", mediaController, Section::Found,
         {{"node", Text}, {"mediaDevice", Object}, {"pipelineMismatch", Flag}}},
        {"open.unexplained",
         [](const Facts& f) {
             // The bracket tells the user which causes were looked at, so it has to keep step with
             // the questions asked before this finding is made. A missing "backend" does not
             // throw, but leaves the back end without a name.
             return "OpenCV's " + text(f, "backend") +
                    " back end did not open the camera, and nothing this tool asked tells why "
                    "(whether the device is there and captures video, its permissions, the "
                    "programs that hold it, its formats): run with OPENCV_LOG_LEVEL=DEBUG to see "
                    "OpenCV's own steps as it opens it";
         },
         Section::Found,
         {{"backend", Text}}},
        {"open.usb-bandwidth", usbSentences::bandwidthRefused, Section::Found,
         {{"node", Text}, {"usbDevice", Text}, {"bus", Whole}, {"streaming", List},
          {"reservedBytes", Whole}, {"periodicBytes", Whole}, {"controllers", List},
          {"holders", List}}},
        {"together.way-out", usbSentences::wayOut, Section::Found,
         {{"device", Whole, always}, {"refused", Object, always}, {"tried", List, always},
          {"others", List, always}, {"controllers", List, always}, {"proven", Object},
          {"late", Flag}}},
        {"together.no-way-out", usbSentences::noWayOut, Section::Found,
         {{"device", Whole, always}, {"refused", Object, always}, {"tried", List, always},
          {"others", List, always}, {"controllers", List, always}, {"proven", Object},
          {"late", Flag}}},
        {"open.virtual-camera-unfed", unfedCamera, Section::Found,
         {{"node", Text}, {"label", Text}}},
        {"open.directshow-gone",
         [](const Facts& f) {
             // gone() words the kind open.gone, whose one listed fact is "node", while this kind
             // carries a camera's number. A copy of the facts is given a "node" made from that
             // number, so one wording serves both kinds. The copy is needed because the facts come
             // in as const and belong to the finding.
             Facts camera = f;
             // A "camera" of 2 gives the node "camera 2", passed where open.gone would have a path
             // such as /dev/video2. A missing number reads as 0 through decimal(), so the words
             // would then speak of camera 0.
             camera["node"] = "camera " + decimal(f, "camera");
             return gone(camera);
         },
         Section::Found,
         {{"camera", Whole}}},
        {"open.directshow-failed", directShowFailed, Section::Found,
         {{"camera", Whole}, {"step", Text}, {"result", Text}, {"systemText", Text},
          {"remedy", Text}}},
        {"open.directshow-started", directShowStarted, Section::Found,
         {{"camera", Whole}}},
        {"open.directshow-no-answer",
         [](const Facts& f) {
             // decimal() suits a limit in whole seconds: 10 gives "within 10 s". In
             // python.no-answer the same fact is a Number and goes through rateNumber, which keeps
             // 2.5 as it is, where decimal() would cut it to 2.
             return "trying camera " + decimal(f, "camera") + " on its own through DirectShow " +
                    "did not finish within " + decimal(f, "seconds") +
                    " s: its driver does not answer; unplug the camera and plug it in again, or "
                    "restart the machine";
         },
         Section::Found,
         {{"camera", Whole}, {"seconds", Whole}}},
        {"libcamera.not-started",
         [](const Facts&) { return std::string("the libcamera attempt could not be started"); },
         Section::Found,
         {}},
        {"libcamera.missing",
         [](const Facts& f) {
             // "packages" goes straight into a command the user can paste, so it has to be package
             // names parted by spaces. libcamera-ipa is added here whatever the fact says, and
             // would be named twice if the fact held it too: "A B" gives "sudo apt install A B
             // libcamera-ipa".
             return "the GStreamer elements that read libcamera's cameras into OpenCV are not all "
                    "installed: sudo apt install " +
                    text(f, "packages") + " libcamera-ipa, then try again";
         },
         Section::Found,
         {{"packages", Text}}},
        {"libcamera.no-camera",
         [](const Facts& f) {
             // The cameras come as one ready-made text, not as a List, and go between the brackets
             // as they are. Whoever makes the finding has to choose the words for an empty list,
             // as an empty text would give "(it lists )".
             return "libcamera knows no camera on this media device (it lists " +
                    text(f, "cameras") +
                    "); it finds cameras through udev, and needs libcamera-ipa for most";
         },
         Section::Found,
         {{"cameras", Text}}},
        {"libcamera.read", libcameraRead, Section::Found,
         {{"camera", Text}, {"pipeline", Text}, {"frames", Whole}, {"size", Text},
          {"seconds", Number}}},
        {"libcamera.not-opened",
         [](const Facts& f) {
             // libcameraCamera gets all the facts and words the camera, here as in
             // libcamera.ended-early. The pipeline is quoted unchanged, so the user can try the
             // same string in a program of their own.
             return "OpenCV's GStreamer back end could not open " + libcameraCamera(f) +
                    " with \"" + text(f, "pipeline") + "\"; make sure libcamera-ipa is installed";
         },
         Section::Found,
         {{"camera", Text}, {"pipeline", Text}}},
        {"libcamera.stopped", libcameraStopped, Section::Found,
         {{"camera", Text}, {"pipeline", Text}, {"frames", Whole}, {"size", Text},
          {"seconds", Number}, {"failedRead", Text}}},
        {"libcamera.ended-early",
         [](const Facts& f) {
             // This kind carries no count of frames, so its words give no figure, unlike
             // libcamera.stopped, whose row lists "frames" and "seconds".
             return "the attempt to read " + libcameraCamera(f) + " with \"" + text(f, "pipeline") +
                    "\" ended before it had read its frames";
         },
         Section::Found,
         {{"camera", Text}, {"pipeline", Text}}},
        {"libcamera.timed-out", libcameraTimedOut, Section::Found,
         {{"seconds", Whole}, {"pipeline", Text}}},
        {"libcamera.crashed", libcameraCrashed, Section::Found,
         {{"signal", Whole}, {"signalName", Text}, {"afterTheAbove", Flag}}},
        {"libcamera.no-report",
         [](const Facts& f) {
             // A missing exit status reads as 0 through decimal() and cannot be told from a true 0
             // in the sentence, so the fact has to be set whenever this finding is made. An end by
             // a signal has a kind of its own, libcamera.crashed.
             return "the libcamera attempt ended without a report (exit status " +
                    decimal(f, "exitStatus") + ")";
         },
         Section::Found,
         {{"exitStatus", Whole}}},
        {"preview.no-window",
         [](const Facts& f) {
             // The error may be of any length, because the strings are joined. format() would cut
             // it: its buffer holds 512 characters, the closing null among them.
             return "the preview window could not be created: " + text(f, "error");
         },
         Section::Found,
         {{"error", Text}}},
        {"trial.read-failed", readFailed, Section::Found,
         {{"frames", Whole, always}, {"read", Whole, always}, {"seconds", Number, always}}},
        {"trial.opencv-error",
         [](const Facts& f) {
             // The number of the read comes first, then the message unchanged: 3 and E give
             // "OpenCV raised an error on read 3: E". trial.unknown-error, the next row, has the
             // number but no message to tell.
             return "OpenCV raised an error on read " + decimal(f, "read") + ": " +
                    text(f, "error");
         },
         Section::Found,
         {{"error", Text}, {"read", Whole}}},
        {"trial.unknown-error",
         [](const Facts& f) { return "an unknown error ended read " + decimal(f, "read"); },
         Section::Found,
         {{"read", Whole}}},
        {"trial.library-error", [](const Facts& f) { return text(f, "error"); }, Section::Found,
         {{"error", Text}}},
        {"trial.device-held",
         [](const Facts&) {
             // The sentence uses no facts, so the parameter has no name, but it must be there for
             // the lambda to be called like the other sentences. std::string is spelled out
             // because the return type is deduced: a bare literal would make it const char*.
             // libcamera.not-started does the same.
             return std::string("the camera driver still holds the device: going on without it");
         },
         Section::Found,
         {}},
        {"trial.frames-read", framesRead, Section::Found,
         {{"frames", Whole, always}, {"size", Object, always}, {"seconds", Number, always},
          {"fps", Number, always}, {"backend", Text, always}}},
        {"trial.feed-stopped", feedStopped, Section::Found,
         {{"node", Text}, {"label", Text}, {"frames", Whole}}},
        {"trial.unplugged",
         [](const Facts& f) {
             // frames() picks the noun by the count: 1 gives "went away after 1 frame", while 0
             // and 250 give "0 frames" and "250 frames". A missing count reads as 0.
             return text(f, "node") + " went away after " + frames(whole(f, "frames")) +
                    ": the camera was unplugged, or its USB link reset; connect it again, then "
                    "start again";
         },
         Section::Found,
         {{"node", Text}, {"frames", Whole}}},
        {"timing.pace", timingPace, Section::Found,
         {{"fps", Number, always}, {"setFps", Number, always}, {"driverFps", Number, always},
          {"grabMs", Number, always}, {"retrieveMs", Number, always}, {"showMs", Number, always},
          {"cause", Text, always}}},
        {"timing.gaps", timingGaps, Section::Found,
         {{"missing", Whole, always}, {"gaps", Whole, always}, {"longestMs", Number, always},
          {"afterFrame", Whole, always}, {"periodMs", Number, always}, {"cause", Text, always},
          {"busyMs", Number, always}, {"grabMs", Number, always}, {"ageMs", Number, always}}},
        {"timing.age", timingAge, Section::Found,
         {{"typicalMs", Number, always}, {"worstMs", Number, always},
          {"periodMs", Number, always}}},
        {"timing.usb-link", usbLink, Section::Found,
         {{"bytesPerSecond", Number, always}, {"neededBytesPerSecond", Number, always},
          {"packetBytes", Whole, always}, {"speedMbps", Whole, always}, {"fourcc", Text, always},
          {"size", Object, always}, {"setFps", Number, always}, {"linkFps", Number, always},
          {"packetsPerInterval", Whole}, {"intervalUs", Number}, {"driverFps", Number}}},
        {"picture.black", pictureBlack, Section::Found,
         {{"brightness", Number, always}, {"variation", Number, always},
          {"frames", Whole, always}, {"kind", Text}}},
        {"picture.flat-colour", pictureFlat, Section::Found,
         {{"colour", Text, always}, {"red", Number, always}, {"green", Number, always},
          {"blue", Number, always}, {"variation", Number, always}, {"frames", Whole, always},
          {"kind", Text}}},
        {"picture.still", pictureStill, Section::Found,
         {{"frames", Whole, always}, {"largestChange", Number, always}, {"virtualCamera", Text}}},
        {"picture.damaged-frames", damagedFrames, Section::Found,
         {{"damaged", Whole}, {"frames", Whole}, {"complaints", Whole}, {"example", Text}}},
        {"together.damaged-frames", damagedTogether, Section::Found,
         {{"complaints", Whole, always}, {"example", Text, always}, {"cameras", List, always}}},
        {"offers.formats", offersFirst, Section::Found,
         {{"formats", List, always}, {"smallest", Object, always}, {"largest", Object, always},
          {"fpsAtLargest", Number, always}, {"fpsAtTaken", Number, always}, {"taken", Object}}},
        {"kind.values", kindSentences::ownValues, Section::Found,
         {{"device", Whole, always}, {"kind", Text, always}, {"formats", List, always},
          {"colourCameras", Any, always}, {"finished", Flag, always}, {"opened", Flag, always},
          {"convertOffTaken", Flag, always}, {"ownFrames", Whole, always},
          {"proven", Flag, always}, {"backend", Text}, {"converted", Object}, {"own", Object},
          {"error", Text}}},
        {"kind.code", kindSentences::ownValuesCode, Section::Found,
         {{"language", Text, always}, {"device", Whole, always}, {"type", Text, always},
          {"code", List, always}}},
        {"kind.not-read", kindSentences::kindNotRead, Section::Found,
         {{"device", Whole, always}, {"kind", Text, always}, {"formats", List, always}}},
        {"open.format-not-read", kindSentences::formatNotRead, Section::Found,
         {{"device", Whole, always}, {"kind", Text, always}, {"formats", List, always},
          {"converted", List, always}, {"colourCameras", List, always}, {"backend", Text}}},
        {"offers.more-formats", offersAlso, Section::Found,
         {{"formats", List, always}, {"smallest", Object, always}, {"largest", Object, always},
          {"fpsAtLargest", Number, always}, {"fpsAtTaken", Number, always}, {"taken", Object}}},
        {"offers.other-sizes", offersMore, Section::Found,
         {{"formats", Whole}}},
        {"waiting", programSentences::waiting, Section::Progress,
         {{"step", Text, always}, {"device", Whole, always}, {"seconds", Number, always},
          {"modes", Whole}, {"others", List}, {"path", Text}, {"workMs", Number},
          {"reads", Whole}, {"pythons", Whole}, {"cameras", List}, {"openSeconds", Number},
          {"variable", Text}, {"at", Number}, {"waitedSeconds", Number}}},
        {"default.backend", programSentences::defaultBackend, Section::DefaultBackend,
         {{"device", Whole, always}, {"origin", Text, always}, {"backend", Text, always},
          {"openSeconds", Number, always}, {"frames", Whole, always}, {"size", Object, always},
          {"fps", Number, always}, {"trial", Object, always}, {"sameAsTrial", Flag, always},
          {"fourcc", Text}, {"refusal", Object}, {"cameraFormat", Text}, {"trialBetter", Flag},
          {"type", Text}, {"error", Text}}},
        {"default.not-opened", programSentences::defaultNotOpened, Section::DefaultBackend,
         {{"device", Whole, always}, {"tried", List, always}, {"finished", Flag, always},
          {"origin", Text}, {"error", Text}}},
        {"default.passed-over", programSentences::passedOver, Section::DefaultBackend,
         {{"backend", Text, always}, {"device", Whole, always}, {"builtIn", Flag},
          {"chosen", Text}, {"missing", Text}, {"package", Text}, {"refusal", Object},
          {"cameraFormat", Text}}},
        {"default.kept-node", programSentences::keptNode, Section::DefaultBackend,
         {{"device", Whole, always}, {"backend", Text, always}, {"node", Text, always},
          {"descriptors", Whole, always}}},
        {"modes.tried", programSentences::modeTried, Section::Found,
         {{"asked", Object, always}, {"outcome", Text, always}, {"got", Object, always}}},
        {"modes.code", programSentences::modeCode, Section::Found,
         {{"language", Text, always}, {"device", Whole, always}, {"backend", Text, always},
          {"mode", Object, always}, {"order", List, always}, {"code", List, always}}},
        {"read.library-output", programSentences::libraryOutput, Section::Found,
         {{"device", Whole, always}, {"step", Text, always}, {"lines", Whole, always},
          {"first", Text, always}}},
        {"mode.asked", programSentences::modeAsked, Section::Found,
         {{"asked", Object, always}, {"got", Object, always}, {"differs", List, always},
          {"taken", Flag, always}}},
        {"msmf.none", mediaFoundationSentences::none, Section::Found,
         {{"asked", Flag}, {"directShowCameras", Whole}}},
        {"msmf.other-number", mediaFoundationSentences::otherNumber, Section::Found,
         {{"device", Whole}, {"name", Text}, {"mediaFoundation", Whole}}},
        {"msmf.dshow-only", mediaFoundationSentences::directShowOnly, Section::Found,
         {{"device", Whole}, {"name", Text}}},
        {"msmf.mf-only", mediaFoundationSentences::onlyThere, Section::Found,
         {{"device", Whole}, {"name", Text}}},
        {"msmf.reopened", mediaFoundationSentences::reopened, Section::Found,
         {{"device", Whole}, {"variable", Text}, {"firstSeconds", Number}, {"finished", Flag},
          {"limitSeconds", Number}, {"opened", Flag}, {"againSeconds", Number},
          {"frames", Whole}, {"helped", Flag}, {"trialBackend", Text}, {"error", Text}}},
        {"msmf.reopened-code", mediaFoundationSentences::reopenedCode, Section::Found,
         {{"language", Text}, {"device", Whole}, {"variable", Text}, {"code", List}}},
        {"msmf.modes", mediaFoundationSentences::modes, Section::Found,
         {{"device", Whole}, {"mode", Object}, {"trialBackend", Text}}},
        {"msmf.settings", mediaFoundationSentences::settings, Section::Found,
         {{"device", Whole}, {"trialBackend", Text}, {"otherProperty", List}}},
        {"long.stall", longReadSentences::stall, Section::Found,
         {{"at", Number}, {"seconds", Number}, {"failedReads", Whole}, {"failedAt", Number},
          {"longestWaitSeconds", Number}, {"ended", Text}, {"device", Whole},
          {"selectTimeouts", Whole}, {"kernel", List}, {"gone", Flag}}},
        {"long.gone", longReadSentences::gone, Section::Found,
         {{"device", Whole}, {"at", Number}, {"seconds", Number}, {"back", Flag},
          {"backAs", Whole}, {"failedReads", Whole}, {"longestWaitSeconds", Number},
          {"kernel", List}, {"selectTimeouts", Whole}, {"failedAt", Number}, {"gone", Flag}}},
        {"long.lost", longReadSentences::lost, Section::Found,
         {{"at", Number}, {"seconds", Number}, {"notOpened", Flag}, {"gone", Flag},
          {"recoverySeconds", Number}, {"failedReads", Whole}, {"failedAt", Number},
          {"longestWaitSeconds", Number}, {"device", Whole}, {"selectTimeouts", Whole},
          {"kernel", List}}},
        {"long.slow", longReadSentences::slow, Section::Found,
         {{"at", Number}, {"seconds", Number}, {"fps", Number}, {"trialFps", Number},
          {"setFps", Number}, {"device", Whole}, {"selectTimeouts", Whole}, {"kernel", List}}},
        {"long.aged", longReadSentences::aged, Section::Found,
         {{"at", Number}, {"seconds", Number}, {"ageMs", Number}, {"trialAgeMs", Number},
          {"device", Whole}, {"selectTimeouts", Whole}, {"kernel", List}}},
        {"long.summary", longReadSentences::summary, Section::Found,
         {{"device", Whole}, {"seconds", Number}, {"plannedSeconds", Number}, {"stopped", Flag},
          {"frames", Whole}, {"deliveringShare", Number}, {"stalls", Whole},
          {"longestStallSeconds", Number}, {"gone", Whole}, {"back", Whole}, {"slow", Whole},
          {"aged", Whole}, {"fpsPerMinute", Object}, {"trialFps", Number},
          {"ageStartMs", Number}, {"ageEndMs", Number}, {"silentAtEndSeconds", Number},
          {"failedReads", Whole}, {"selectTimeouts", Whole}, {"otherWarnings", Whole},
          {"memoryStartKb", Whole}, {"memoryEndKb", Whole}, {"setFps", Number},
          {"lostFrames", Whole}, {"firstWarning", Text}}},
        {"long.quiet", longReadSentences::quiet, Section::Found,
         {{"device", Whole}, {"seconds", Number}, {"stallAfterSeconds", Number},
          {"trialFps", Number}, {"setFps", Number}}},
        {"long.wait-bound", longReadSentences::waitBound, Section::Found,
         {{"device", Whole}, {"waitedSeconds", Number}, {"variable", Text},
          {"defaultSeconds", Whole}, {"code", List, always}}},
        {"long.code-retry", longReadSentences::codeRetry, Section::Found,
         {{"device", Whole}, {"backend", Text}, {"seconds", Number}, {"failedReads", Whole},
          {"code", List, always}}},
        {"long.code-reopen", longReadSentences::codeReopen, Section::Found,
         {{"device", Whole}, {"backend", Text}, {"seconds", Number}, {"gone", Flag},
          {"backAs", Whole}, {"code", List, always}}},
        {"long.find-again", longReadSentences::findAgain, Section::Found,
         {{"device", Whole}, {"backAs", Whole}, {"backend", Text}, {"paths", List},
          {"holders", List}, {"openedByPath", Flag}}},
        {"long.no-kernel-log", longReadSentences::noKernelLog, Section::Found,
         {{"problem", Text}}},
        {"long.not-read", longReadSentences::notRead, Section::Found,
         {{"device", Whole}, {"plannedSeconds", Number}, {"opened", Flag}, {"framesRead", Whole}}},
        {"long.went-away", longReadSentences::wentAway, Section::Found,
         {{"at", Number}, {"foundAt", Number}, {"node", Whole}, {"recoverySeconds", Number},
          {"device", Whole}, {"selectTimeouts", Whole}, {"kernel", List}}},
        {"fresh.read", freshnessSentences::read, Section::Found,
         {{"device", Whole}, {"backend", Text}, {"remedy", Text}, {"workMs", Number},
          {"periodMs", Number}, {"opened", Flag}, {"finished", Flag}, {"frames", Whole},
          {"medianAgeMs", Number}, {"worstAgeMs", Number}, {"fps", Number}, {"skipped", Whole},
          {"stallMs", Number}, {"bufferSizeSet", Flag}, {"buffers", Number}, {"error", Text},
          {"pipeline", Text}, {"aheadMs", Number}, {"grabs", Whole}}},
        {"fresh.best", freshnessSentences::best, Section::Found,
         {{"device", Whole}, {"backend", Text}, {"remedy", Text}, {"workMs", Number},
          {"periodMs", Number}, {"medianAgeMs", Number}, {"worstAgeMs", Number}, {"fps", Number},
          {"asItComesMs", Number}, {"grabs", Whole}, {"pipeline", Text}}},
        {"fresh.code", freshnessSentences::code, Section::Found,
         {{"language", Text}, {"device", Whole}, {"backend", Text}, {"remedy", Text},
          {"mode", Object}, {"order", List}, {"place", Text}, {"code", List, always},
          {"grabs", Whole}, {"pipeline", Text}}},
        {"fresh.none", freshnessSentences::none, Section::Found,
         {{"device", Whole}, {"workMs", Number}, {"periodMs", Number}, {"backend", Text},
          {"asItComesMs", Number}, {"reason", Text}, {"stallMs", Number}}},
        {"fresh.buffer-one", freshnessSentences::bufferOne, Section::Found,
         {{"device", Whole}, {"backend", Text}, {"trialAgeMs", Number}, {"workMs", Number},
          {"periodMs", Number}, {"bufferSizeSet", Flag}, {"buffers", Number},
          {"medianAgeMs", Number}, {"worstAgeMs", Number}, {"helped", Flag}, {"error", Text}}},
        {"fresh.not-read", freshnessSentences::notRead, Section::Found,
         {{"device", Whole}, {"workMs", Number}, {"opened", Flag}, {"framesRead", Whole}}},
        {"fresh.left-out", freshnessSentences::leftOut, Section::Found,
         {{"device", Whole}, {"workMs", Number}, {"seconds", Number}, {"reads", List}}},
        {"fresh.default-fresh", freshnessSentences::defaultFresh, Section::Found,
         {{"device", Whole}, {"workMs", Number}, {"backend", Text}, {"asItComesMs", Number},
          {"trialBackend", Text}}},
        {"python.cv2", pythonSentences::cv2, Section::Python,
         {{"python", Object}, {"cv2Version", Text}, {"cv2File", Text}, {"installed", Text},
          {"package", Text}, {"backends", List}, {"gui", Text}, {"packageVersion", Text}}},
        {"python.no-cv2", pythonSentences::noCv2, Section::Python,
         {{"python", Object}, {"error", Text}, {"system", Flag}}},
        {"python.no-gui", pythonSentences::noGui, Section::Python,
         {{"python", Object}, {"package", Text}}},
        {"python.camera", pythonSentences::camera, Section::Python,
         {{"python", Object}, {"device", Whole}, {"read", Object}, {"tool", Object},
          {"same", Flag}, {"toolLines", Text}, {"lines", Object}}},
        {"python.shadowed", pythonSentences::shadowed, Section::Python,
         {{"folder", Text}, {"what", Text}}},
        {"python.no-answer", pythonSentences::noAnswer, Section::Python,
         {{"python", Object}, {"reason", Text}, {"seconds", Number}, {"what", Text},
          {"exitStatus", Whole}, {"error", Text}}},
        {"python.store-alias", pythonSentences::storeAlias, Section::Python,
         {{"python", Object}}},
        {"python.relative-path", pythonSentences::relativePath, Section::Python,
         {{"python", Object}}},
        {"controls.proof", controlSentences::proof, Section::Found,
         {{"control", Text, always}, {"property", Text, always}, {"original", Whole, always},
          {"asked", Whole, always}, {"setAccepted", Flag, always}, {"readBack", Number, always},
          {"verdict", Text, always}, {"restored", Flag, always},
          {"restoredValue", Number, always}, {"needs", Text}, {"errno", Whole}, {"figure", Text},
          {"before", Number}, {"after", Number}, {"lowest", Number}, {"highest", Number}}},
        {"controls.exposure", controlSentences::exposure, Section::Found,
         {{"device", Whole, always}, {"manualValue", Whole, always},
          {"manualTaken", Flag, always}, {"automaticValue", Whole, always},
          {"whileAutomatic", Text, always}, {"restored", Flag, always}, {"automaticName", Text},
          {"zeroOffered", Flag}, {"unit", Text}, {"errnoWhileAutomatic", Whole},
          {"timeAsked", Whole}, {"timeVerdict", Text}, {"before", Number}, {"after", Number}}},
        {"controls.exposure-code", controlSentences::exposureCode, Section::Found,
         {{"device", Whole}, {"language", Text}, {"manualValue", Whole}, {"timeValue", Whole},
          {"automaticValue", Whole}, {"code", List, always}}},
        {"controls.summary", controlSentences::summary, Section::Found,
         {{"device", Whole, always}, {"reached", List, always}, {"others", Whole, always},
          {"named", Whole}, {"tool", Text}}},
        {"controls.no-exposure", controlSentences::noExposure, Section::Found,
         {{"device", Whole}, {"backend", Text}}},
        {"controls.not-opened", controlSentences::notOpened, Section::Found,
         {{"device", Whole}}},
        {"controls.error", controlSentences::error, Section::Found,
         {{"error", Text}}},
        {"devices.named", fleetSentences::named, Section::Found,
         {{"name", Text}, {"device", Whole}, {"node", Text}}},
        {"run.time-limit", fleetSentences::timeLimit, Section::Found,
         {{"limitSeconds", Number}, {"stage", Text}, {"device", Whole}}},
        {"metrics.written", fleetSentences::metricsWritten, Section::Found,
         {{"file", Text}}},
        {"metrics.not-written", fleetSentences::metricsNotWritten, Section::Found,
         {{"file", Text}, {"error", Text}}},
        {"fleet.left-out", fleetSentences::leftOut, Section::Found,
         {{"host", Text}, {"file", Text}, {"why", Text}}},
        {"fleet.no-document", fleetSentences::noDocument, Section::Found,
         {{"host", Text}, {"why", Text}}},
        {"snapshot.written",
         [](const Facts& f) {
             // "size" is fetched with at() and has to be an object with "width" and "height": 1280
             // and 720 give "1280x720". Without it the sentence throws, while a missing "format"
             // only leaves the end of the sentence empty.
             return "wrote the last frame read, " + sizeText(f.at("size")) + ", to " +
                    text(f, "file") + " as " + text(f, "format");
         },
         Section::Found,
         {{"file", Text, always}, {"format", Text}, {"size", Object}}},
        {"snapshot.not-written",
         [](const Facts& f) {
             // Both facts are read with text(), so a missing error does not throw: the sentence
             // then ends at the colon.
             return "the snapshot could not be written to " + text(f, "file") + ": " +
                    text(f, "error");
         },
         Section::Found,
         {{"file", Text, always}, {"error", Text}}},
        {"report.written",
         [](const Facts& f) {
             // The size has to come in kilobytes already, as nothing is divided here: 48 gives
             // "(48 KB)", and a count of bytes put in this fact would be told as KB too.
             return "wrote the report to " + text(f, "file") + " (" + decimal(f, "kilobytes") +
                    " KB): open it in a browser";
         },
         Section::Found,
         {{"file", Text, always}, {"kilobytes", Whole, always}}},
        {"report.not-written",
         [](const Facts& f) {
             // The ending is added only when "beforeTrial" is there and true. The brackets around
             // the choice are needed: + binds tighter than ?:, so without them the joined text
             // would be taken into the condition, which does not compile.
             return "the report could not be written to " + text(f, "file") + ": " +
                    text(f, "error") +
                    (f.value("beforeTrial", false) ? ", so no camera was tried" : "");
         },
         Section::Found,
         {{"file", Text, always}, {"error", Text, always}, {"beforeTrial", Flag}}}
    };
    // Callers get the table itself, not a copy. As it is const it cannot grow, so the addresses of
    // its rows stay valid; a vector that was added to could move its rows and leave the pointers
    // of findingKindOf's index dangling.
    return table;
}

}  // namespace

// Opens the table to other source files, which cannot call kinds() because it is in the unnamed
// namespace. The rows come in the order they are written, for callers that go through all kinds;
// to look up one identifier, findingKindOf is the shorter way.
const std::vector<FindingKind>& findingKinds() { return kinds(); }

// Gives the row of an identifier, or nullptr where the table has none, so the result has to be
// tested before use, as sectionOf and sentenceOf do. The match is exact: "python.cv2" is found,
// "Python.cv2" and "python" are not. The pointer leads into the static table: it is not the
// caller's to delete, and it stays valid until the program ends.
const FindingKind* findingKindOf(const std::string& id) {
    // The first call builds the index and later ones only search it, which saves a walk through
    // the rows for each finding. The lambda is called on the spot, by the brackets after its body,
    // so that a const map can be filled in a loop. Other threads that arrive meanwhile wait until
    // it is filled.
    static const std::map<std::string, const FindingKind*> index = [] {
        std::map<std::string, const FindingKind*> byId;
        // The loop has to bind by reference: the address kept must be that of the row in the
        // table, and with a copy it would be that of a loop variable gone at the next step.
        // emplace leaves an existing key alone, so of two rows with one identifier the first is
        // kept. Calling kinds() here also has the table finished before the index, so at the
        // program's end the index is destroyed first.
        for (const FindingKind& kind : kinds()) byId.emplace(kind.id, &kind);
        return byId;
    }();
    // find() leaves the map as it is; the map's [] would add an empty entry for an unknown
    // identifier, and does not compile on a const map.
    const auto found = index.find(id);
    return found != index.end() ? found->second : nullptr;
}

// An identifier without a row goes under Section::Found, as most kinds do, so a finding of an
// unknown kind still has a section. The price is that a misspelt identifier raises no error:
// "waitin" would land in Section::Found, where "waiting" belongs to Section::Progress.
Section sectionOf(const std::string& id) {
    const FindingKind* kind = findingKindOf(id);
    return kind != nullptr ? kind->section : Section::Found;
}

// Gives the full sentence, program lines included where the kind's function adds them; wordsOf is
// the way to have it without them. Nothing is caught here: when a fact fetched with at() is
// missing, or a fact has a type its helper cannot convert, the exception goes on to the caller.
std::string sentenceOf(const Finding& finding) {
    const FindingKind* kind = findingKindOf(finding.id);
    // Without a row the identifier and the raw facts are shown: "x.new" with a fact "a" of 1 gives
    // x.new: {"a":1}. In dump(), -1 keeps the text on one line and false leaves letters outside
    // ASCII as they are. With replace, bytes that are not valid UTF-8 become U+FFFD; by default
    // dump() would throw on them, and the finding would be lost for one bad byte in a text.
    if (kind == nullptr)
        return finding.id + ": " +
               finding.facts.dump(-1, ' ', false, Facts::error_handler_t::replace);
    // Facts that are not an object are passed on as well. A sentence that does not read them, such
    // as that of libcamera.not-started, still works; text() and the helpers like it throw, since
    // value() is for objects only.
    return kind->sentence(finding.facts);
}

// A sentence made without the finding's "code" gives its words alone.
std::string wordsOf(const Finding& finding) {
    // With nothing to leave out, the finding is worded without a copy. Facts that are null or a
    // list also stop here and never reach erase() by key, which throws on anything but an object.
    if (!finding.facts.is_object() || !finding.facts.contains("code")) return sentenceOf(finding);
    // The finding is the caller's and const, and its "code" is still wanted by whoever shows the
    // program lines, so a copy is changed. The copy takes in all its facts, the lines too, before
    // they are dropped.
    Finding words = finding;
    // Only a "code" at the top of the facts is removed; one inside another fact stays. withCode
    // takes the missing fact as the sign to return its words alone. A sentence that reads "code"
    // in some other way has to test for it first, or it may throw when called from here.
    words.facts.erase("code");
    return sentenceOf(words);
}

// Uses sentenceOf and not wordsOf, so the stream gets the program lines along with the words.
void writeFinding(std::ostream& err, const Finding& finding) {
    // The sentence is finished before writeDiagnostic is called, so if wording the finding throws,
    // nothing of it has been written to the stream.
    writeDiagnostic(err, sentenceOf(finding));
}
