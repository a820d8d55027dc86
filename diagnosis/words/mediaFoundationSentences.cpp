// The sentences of what a program meets through Media Foundation: how it numbers the cameras,
// a slow open, and what OpenCV 4.6's back end takes of the modes and settings proven through
// DirectShow.
#include "diagnosis/words/mediaFoundationSentences.h"

#include "diagnosis/programLines.h"
#include "diagnosis/words/sentenceWords.h"

using namespace sentenceWords;

namespace {

// Where a program reads camera k through Media Foundation.
std::string throughMediaFoundation(const Facts& f) {
    // A noun phrase that modes and settings put after "reads" or "sets". For device 1 it gives
    // "camera 1 through Media Foundation (cv::VideoCapture(1) in OpenCV's usual Windows builds)".
    return "camera " + decimal(f, "device") + " through Media Foundation (cv::VideoCapture(" +
           decimal(f, "device") + ") in OpenCV's usual Windows builds)";
}

// `backend` is what follows CAP_ in OpenCV's constant, so it must be spelled as OpenCV spells it:
// device 0 with "DSHOW" gives cv::VideoCapture(0, cv::CAP_DSHOW).
std::string openedWith(const Facts& f, const std::string& backend) {
    return "cv::VideoCapture(" + decimal(f, "device") + ", cv::CAP_" + backend + ")";
}

}  // namespace

namespace mediaFoundationSentences {

std::string none(const Facts& f) {
    // A finding without "asked" counts as asked, so only an explicit false turns the sentence from
    // an empty list into a question that failed.
    const std::string start = f.value("asked", true)
                                  ? "Media Foundation lists no camera here"
                                  : "Media Foundation could not be asked for its cameras here";
    return start + " (DirectShow lists " + decimal(f, "directShowCameras") +
           "): a program built with OpenCV's usual Windows builds, which try CAP_MSMF first, "
           "falls back to DirectShow, so there cv::VideoCapture(k) reads camera k of this list";
}

std::string otherNumber(const Facts& f) {
    const std::string device = decimal(f, "device");
    // Two numberings of one camera meet here, and they must not be swapped. With device 0 and
    // mediaFoundation 1, cv::VideoCapture(1) opens it where CAP_MSMF is tried first, while
    // cv::VideoCapture(0, cv::CAP_DSHOW) opens the same camera by DirectShow's number.
    const std::string other = decimal(f, "mediaFoundation");
    return "camera " + device + " (" + text(f, "name") + ") is Media Foundation's camera " + other +
           ": a program built with OpenCV's usual Windows builds, which try CAP_MSMF " +
           "first, opens it with cv::VideoCapture(" + other + "), not " + device +
           "; cv::VideoCapture(" + device + ", cv::CAP_DSHOW) opens it by this list's number";
}

std::string directShowOnly(const Facts& f) {
    const std::string device = decimal(f, "device");
    return "camera " + device + " (" + text(f, "name") +
           ") is not in Media Foundation's list, as DirectShow-only virtual cameras (OBS's, for "
           "one) are not: cv::VideoCapture(" +
           device +
           ") in OpenCV's usual Windows builds, which try CAP_MSMF first, does not reach it; "
           "open it with cv::VideoCapture(" +
           device + ", cv::CAP_DSHOW)";
}

std::string onlyThere(const Facts& f) {
    // Here "device" is the number in Media Foundation's list, since DirectShow has none for this
    // camera; in the two sentences before, it is DirectShow's. That is why the call names
    // CAP_MSMF.
    const std::string device = decimal(f, "device");
    return "Media Foundation lists a camera that DirectShow does not: its camera " + device + " (" +
           text(f, "name") + "); a program reaches it with cv::VideoCapture(" + device +
           ", cv::CAP_MSMF)";
}

// The outcomes are tested from the earliest failure on: not finished, not opened, no frame, then
// helped or not. Each return ends the sentence, so "againSeconds" is asked for only once the
// second opening is known to have worked. A missing "finished" counts as true, a missing "opened"
// or "helped" as false.
std::string reopened(const Facts& f) {
    const std::string device = decimal(f, "device");
    std::string sentence = "Media Foundation took " + seconds(number(f, "firstSeconds")) +
                           " to open camera " + device + "; opened again with " +
                           text(f, "variable") + "=0, without its hardware transforms, ";
    // Built ahead of the tests because four of the five endings close with it. Only the ending
    // where the variable helped leaves it out, as the program can then stay with Media Foundation.
    const std::string otherWay = openedWith(f, text(f, "trialBackend")) + " reads it through " +
                                 text(f, "trialBackend") + ", as this tool did";
    if (!f.value("finished", true)) {
        return sentence + "it had not opened and read it when the tool stopped waiting (after " +
               rateNumber(number(f, "limitSeconds")) + " s): " + otherWay;
    }
    // Empty when OpenCV raised nothing, so the two failing endings can append it without a test of
    // their own.
    const std::string raised =
        f.contains("error") ? " (OpenCV raised: " + text(f, "error") + ")" : "";
    if (!f.value("opened", false)) return sentence + "it did not open" + raised + ": " + otherWay;
    sentence += "it opened in " + seconds(number(f, "againSeconds"));
    if (whole(f, "frames") == 0) return sentence + " but read no frame" + raised + ": " + otherWay;
    sentence += " and read " + frames(whole(f, "frames"));
    // "The lines below" holds only while the lines that set the variable are reported after this
    // sentence; reopenedCode words them.
    if (f.value("helped", false)) {
        return sentence + ": a program opens it as fast with " + text(f, "variable") +
               " set to 0 before it opens the camera (the lines below)";
    }
    return sentence + ": its hardware transforms are not what slows it here; " + otherWay;
}

std::string reopenedCode(const Facts& f) {
    const std::string device = decimal(f, "device");
    const std::string variable = text(f, "variable");
    const std::string language = text(f, "language");
    // "environment" is no programming language but the way without code: it gives the shell
    // commands instead. It starts with "or", so it reads rightly only after a sentence that has
    // shown the variable set in code.
    if (language == "environment") {
        return "or set it in the environment the program starts with: set " + variable +
               "=0 in a Command Prompt, $env:" + variable + " = \"0\" in PowerShell";
    }
    const std::string start =
        "to open camera " + device + " through Media Foundation without its hardware transforms";
    const std::string end = "before the camera is opened";
    // Without "code" the sentence stops at the condition. That condition stays in both endings,
    // because the variable has to be set before the camera is opened to have its effect.
    if (!f.contains("code")) return start + ", " + end;
    return start + ", in " + language + ", " + end + ": " + linesIn(f, language);
}

// From cap_msmf.cpp of OpenCV 4.6: setProperty passes CAP_PROP_FOURCC on as the output mode,
// which takes only CV_CAP_MODE_BGR, _RGB, _GRAY and _YUYV; the camera's own format is the one
// of its media types FormatStorage::findBestVideoFormat finds for the size and rate asked
// (MediaType::VideoIsBetterThan).
std::string modes(const Facts& f) {
    const Facts& mode = f.at("mode");
    std::string sentence = "where a program reads " + throughMediaFoundation(f) +
                           ", OpenCV 4.6 takes of " + modeText(mode) +
                           " only the size and the rate: it opens the camera's format closest "
                           "in size (the larger of two as close), then in rate, the first the "
                           "camera lists of those as close; CAP_PROP_FOURCC there picks only what "
                           "it converts to (0 BGR, 1 RGB, 2 GRAY, 3 YUYV) and refuses a format's "
                           "code";
    // Size and rate alone do not settle the pixel format, so a mode that depends on its FOURCC
    // sends the reader to the trial's back end. Both endings speak of lines "above", so this
    // sentence has to come after the ones that show the proven mode.
    if (mode.value("setFourcc", false)) {
        return sentence + ": to be sure of " + text(mode, "fourcc") + ", open it with " +
               openedWith(f, text(f, "trialBackend")) + " as above";
    }
    return sentence + "; the lines above, through " + text(f, "trialBackend") +
           ", are the ones proven here";
}

// From cap_msmf.cpp of OpenCV 4.6: setProperty reaches the same IAMVideoProcAmp and
// IAMCameraControl settings, the white balance as CAP_PROP_TEMPERATURE, and returns false for
// CAP_PROP_SETTINGS.
std::string settings(const Facts& f) {
    std::string sentence = "where a program sets " + throughMediaFoundation(f) +
                           ", OpenCV 4.6 reaches its settings with the same properties";
    const Facts& other = f.at("otherProperty");
    // The first entry is tested before the last, so a lone entry gets ", save " and not " and ".
    // Three entries A, B and C come out as ", save A, B and C", each with its two property names;
    // an empty list adds nothing.
    for (std::size_t i = 0; i < other.size(); ++i) {
        sentence += std::string(i == 0                  ? ", save "
                                : i + 1 == other.size() ? " and "
                                                        : ", ") +
                    text(other[i], "setting") + ", which there is CAP_PROP_" +
                    text(other[i], "mediaFoundation") + " (CAP_PROP_" + text(other[i], "property") +
                    " through " + text(f, "trialBackend") + ")";
    }
    return sentence +
           "; CAP_PROP_SETTINGS, the driver's own settings window, it does not open: "
           "camera.set(cv::CAP_PROP_SETTINGS, 1) opens it on " +
           openedWith(f, text(f, "trialBackend")) + " only";
}

}  // namespace mediaFoundationSentences
