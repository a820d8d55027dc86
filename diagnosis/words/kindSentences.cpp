// Says what kind of camera a camera is and what a program gets from it, from the figures.
#include "diagnosis/words/kindSentences.h"

#include "diagnosis/words/sentenceWords.h"

using namespace sentenceWords;

namespace kindSentences {

namespace {

std::string article(const std::string& kind) {
    // The article goes by the whole word and not by its first letter: another kind that begins
    // with a vowel sound has to be named here.
    return (kind == "infrared" ? "an " : "a ") + kind + " camera";
}

// A few formats are named, the rest counted.
constexpr std::size_t mostNamed = 6;

// "GREY (8-bit Greyscale)", "Y16 (16-bit Greyscale) and GREY": what the camera offers.
std::string formatsText(const Facts& formats) {
    std::string words;
    std::size_t k = 0;
    for (const Facts& format : formats) {
        // Reached only when a seventh format exists, so the rest is at least 1: of 8 formats six
        // are named, then "and 2 more". With exactly 6 the loop ends by itself and the list closes
        // with "and" as usual.
        if (k == mostNamed) {
            return words + " and " + std::to_string(formats.size() - k) + " more";
        }
        if (k > 0) words += k + 1 == formats.size() ? " and " : ", ";
        words += text(format, "fourcc");
        // A format without a description gets no empty brackets, as the plain "GREY" in the
        // example above.
        if (!text(format, "description").empty()) words += " (" + text(format, "description") + ")";
        ++k;
    }
    return words;
}

// "values 16 to 235"
std::string rangeText(const Facts& values) {
    return format("values %.0f to %.0f", number(values, "lowest"), number(values, "highest"));
}

// "; the colour camera is camera 0", "; the colour cameras are cameras 0 and 2", "; the machine
// has no colour camera"; nothing where the platform does not tell.
std::string colourCamerasText(const Facts& f) {
    // An absent or null list means that the platform does not tell, and an empty one that it told
    // of none. The first must stay silent, since only the second allows the claim that the machine
    // has no colour camera.
    if (!f.contains("colourCameras") || f["colourCameras"].is_null()) return "";
    const Facts& cameras = f["colourCameras"];
    if (cameras.empty()) return "; this machine has no colour camera";
    std::string numbers;
    std::size_t k = 0;
    for (const Facts& camera : cameras) {
        // Commas between, "and" before the last: 0, 2 and 4 read "0, 2 and 4".
        if (k > 0) numbers += k + 1 == cameras.size() ? " and " : ", ";
        numbers += std::to_string(camera.get<long long>());
        ++k;
    }
    return cameras.size() == 1 ? "; the colour camera is camera " + numbers
                               : "; the colour cameras are cameras " + numbers;
}

// What the default conversion made of the camera's picture.
std::string convertedText(const std::string& kind, const Facts& converted) {
    const std::string type = text(converted, "type") + " " + sizeText(converted.at("size"));
    // A count of 0x7A31 (31281) becomes 0x7A (122), so counts less than 256 apart can end up
    // equal. Any other kind takes the grey wording below, where nothing is said to be lost.
    if (kind == "thermal") {
        return type + ", the high byte of each 16-bit count in 3 channels, its low byte dropped (" +
               rangeText(converted) + ")";
    }
    return type + ", the grey picture copied into 3 channels (" + rangeText(converted) + ")";
}

// What the camera's own values were, read with the conversion off.
std::string ownText(const Facts& own) {
    const long long bits = whole(own, "bits");
    return text(own, "type") + ", the camera's own " + std::to_string(bits) + "-bit values in " +
           (whole(own, "channels") == 1 ? "one channel" : decimal(own, "channels") + " channels") +
           " (" + rangeText(own) + ")";
}

}  // namespace

// Builds one sentence in steps: the kind and its formats, what the default conversion gives, what
// comes with the conversion off. The early returns stop where the facts stop, and each way out
// ends with the machine's colour cameras.
std::string ownValues(const Facts& f) {
    const std::string kind = text(f, "kind");
    std::string sentence = "camera " + decimal(f, "device") + " is " + article(kind) +
                           ": it offers only " + formatsText(f.at("formats"));
    if (!f.value("finished", true)) {
        return sentence + "; reading it again to see what a program gets did not end within its " +
               "time, so nothing is said of it" + colourCamerasText(f);
    }
    // No converted picture means that the second read gave no frame. The lines below take
    // "converted" with at(), which throws on a missing key, so this test has to come first.
    if (!f.contains("converted")) {
        const std::string why = f.contains("error") ? " (" + text(f, "error") + ")" : "";
        return sentence + "; reading it again gave no frame" + why +
               ", so what a program gets is not told" + colourCamerasText(f);
    }
    sentence += "; through " + text(f, "backend") + " a program gets " +
                convertedText(kind, f.at("converted")) + " by default";
    // The order matters. A proven read has its own values told in full and must hold "own".
    // Otherwise a refusal is told first; then, with the setting taken, either the type that still
    // came, or that no frame came at all.
    if (f.value("proven", false)) {
        sentence += ", and with CAP_PROP_CONVERT_RGB 0 it gets " + ownText(f.at("own"));
    } else if (!f.value("convertOffTaken", false)) {
        sentence += ", and OpenCV refused CAP_PROP_CONVERT_RGB 0 on it";
    } else if (f.contains("own")) {
        sentence += ", and with CAP_PROP_CONVERT_RGB 0 it still gets " + text(f["own"], "type");
    } else {
        sentence += ", and with CAP_PROP_CONVERT_RGB 0 it gave no frame";
    }
    return sentence + colourCamerasText(f);
}

std::string ownValuesCode(const Facts& f) {
    return withCode(
        "to read camera " + decimal(f, "device") + "'s own values (" + text(f, "type") + ")", f,
        ", ");
}

std::string formatNotRead(const Facts& f) {
    const std::string kind = text(f, "kind");
    std::string converted;
    // Here "converted" is a list of plain format names that OpenCV can read, not the object with
    // type, size and range that ownValues finds under the same key.
    for (const Facts& fourcc : f.at("converted")) {
        converted += (converted.empty() ? "" : ", ") + fourcc.get<std::string>();
    }
    std::string sentence = "OpenCV's " + text(f, "backend") + " back end does not open camera " +
                           decimal(f, "device") +
                           (kind == "colour" || kind == "unknown" ? "" : ", " + article(kind)) +
                           ": the camera offers only " + formatsText(f.at("formats")) +
                           ", none of which OpenCV converts (it reads " + converted + ")";
    // A depth camera gets a way out named, because no choice of format or back end would bring its
    // distances through this path.
    if (kind == "depth") {
        sentence +=
            "; a depth camera's distances are read with its maker's SDK (librealsense for Intel "
            "RealSense, the Orbbec SDK), not through OpenCV's camera back ends";
    }
    return sentence + colourCamerasText(f);
}

std::string kindNotRead(const Facts& f) {
    const std::string camera =
        whole(f, "device") >= 0 ? "camera " + decimal(f, "device") : "the camera";
    return camera + " is " + article(text(f, "kind")) + ": it offers only " +
           formatsText(f.at("formats")) +
           "; --verdict-only reads nothing after the verdict, so what a program gets from it is "
           "not told (run without it to see)";
}

// Adds the explanation to the caller's own sentence, so "measured" must come without a full stop.
// The last return says outright that the picture is not a colour one, so this may be called only
// for cameras of another kind.
std::string pictureOfKind(const Facts& f, const std::string& measured) {
    const std::string kind = text(f, "kind");
    if (kind == "infrared") {
        return measured +
               ": this is an infrared camera, which sees the light of its own emitter; the "
               "emitter is lit by the program that uses it (the system's face sign-in), and "
               "without it the picture is dark or flat: not a fault of the camera";
    }
    if (kind == "thermal") {
        return measured +
               ": this is a thermal camera, whose picture is the 16-bit counts cut to 8 bits; a "
               "scene of one temperature looks flat so, and its own values (CAP_PROP_CONVERT_RGB "
               "0) tell it apart";
    }
    return measured + ": this is " + article(kind) + ", whose picture is not a colour one";
}

}  // namespace kindSentences
