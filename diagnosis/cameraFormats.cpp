// Turns a camera's formats into a short summary and, where it offers more, the way to ask.
#include "diagnosis/cameraFormats.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// A terminal shows this many lines of formats; the rest are counted.
constexpr std::size_t shownGroups = 4;
// Formats named in one line before the rest of them are counted.
constexpr std::size_t namedPerGroup = 3;
// Rates within 5 % are the same rate (29.97 and 30 fps, a rate read against the one set).
constexpr double sameRate = 1.05;

std::string sizeText(cv::Size size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// "25", "12.5", "29.97": no more digits than the rate has.
std::string rateNumber(double fps) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", fps);
    std::string rate = text;
    rate.erase(rate.find_last_not_of('0') + 1);
    if (rate.back() == '.') rate.pop_back();
    return rate;
}

std::string rateText(double fps) { return rateNumber(fps) + " fps"; }

std::string formatName(const FormatOffer& offer) {
    return offer.description.empty() || offer.description == offer.fourcc
               ? offer.fourcc
               : offer.fourcc + " (" + offer.description + ")";
}

// The sizes and rates of a format, the same words for formats that offer the same.
std::string offerText(const FormatOffer& offer, cv::Size taken) {
    std::string text = offer.smallest == offer.largest
                           ? sizeText(offer.largest)
                           : sizeText(offer.smallest) + " to " + sizeText(offer.largest);
    if (offer.fpsAtLargest > 0) {
        text += ", up to " + rateText(offer.fpsAtLargest) + " at " + sizeText(offer.largest);
    }
    if (taken != offer.largest && taken.area() > 0) {
        text += offer.fpsAtTaken > 0 ? ", " + rateText(offer.fpsAtTaken) + " at " + sizeText(taken)
                                     : ", not " + sizeText(taken);
    }
    return text;
}

std::vector<std::string> summarise(const std::vector<FormatOffer>& offers, cv::Size taken) {
    // Formats with the same sizes and rates share a line, in the order the driver gave them.
    std::vector<std::string> texts;
    std::map<std::string, std::vector<std::string>> namesByText;
    for (const FormatOffer& offer : offers) {
        const std::string text = offerText(offer, taken);
        if (namesByText.find(text) == namesByText.end()) texts.push_back(text);
        namesByText[text].push_back(formatName(offer));
    }
    std::vector<std::string> lines;
    std::size_t unshown = 0;
    for (std::size_t group = 0; group < texts.size(); ++group) {
        const std::vector<std::string>& names = namesByText[texts[group]];
        if (group >= shownGroups) {
            unshown += names.size();
            continue;
        }
        std::string line = group == 0 ? "the camera offers " : "and ";
        for (std::size_t i = 0; i < names.size() && i < namedPerGroup; ++i) {
            line += (i == 0 ? "" : ", ") + names[i];
        }
        if (names.size() > namedPerGroup) {
            line += " and " + std::to_string(names.size() - namedPerGroup) + " more formats";
        }
        lines.push_back(line + ": " + texts[group]);
    }
    if (unshown > 0) {
        lines.push_back("and " + std::to_string(unshown) + " more formats in other sizes");
    }
    return lines;
}

// The format that offers `rate(offer)` best; on a tie the one OpenCV took, then the first.
template <typename Rate>
const FormatOffer* fastest(const std::vector<FormatOffer>& offers, const std::string& taken,
                           Rate rate) {
    const FormatOffer* best = nullptr;
    for (const FormatOffer& offer : offers) {
        if (best == nullptr || rate(offer) > rate(*best) ||
            (rate(offer) == rate(*best) && offer.fourcc == taken)) {
            best = &offer;
        }
    }
    return best;
}

// " and CAP_PROP_FOURCC to MJPG" when `offer` is not the format OpenCV took and has a code
// OpenCV can be asked for (DirectShow's RGB formats have none).
std::string fourccAdvice(const FormatOffer& offer, const TakenFormat& taken) {
    if (offer.fourcc == taken.fourcc || offer.fourcc.size() != 4) return "";
    return " and CAP_PROP_FOURCC to " + offer.fourcc;
}

// One line when the camera offers a larger picture, or a faster rate at the size taken.
std::string advise(const std::vector<FormatOffer>& offers, const TakenFormat& taken) {
    std::vector<std::string> better;
    int largestArea = taken.size.area();
    for (const FormatOffer& offer : offers)
        largestArea = std::max(largestArea, offer.largest.area());
    if (largestArea > taken.size.area()) {
        // Of the formats whose largest size is that large, the one fastest there.
        std::vector<FormatOffer> largest;
        for (const FormatOffer& offer : offers) {
            if (offer.largest.area() == largestArea) largest.push_back(offer);
        }
        const FormatOffer& best =
            *fastest(largest, taken.fourcc, [](const FormatOffer& o) { return o.fpsAtLargest; });
        std::string item = "a larger picture, " + sizeText(best.largest) + " in " + best.fourcc;
        if (best.fpsAtLargest > 0) item += " at up to " + rateText(best.fpsAtLargest);
        better.push_back(item + " (set CAP_PROP_FRAME_WIDTH to " +
                         std::to_string(best.largest.width) + ", CAP_PROP_FRAME_HEIGHT to " +
                         std::to_string(best.largest.height) + fourccAdvice(best, taken) + ")");
    }
    const FormatOffer& quickest =
        *fastest(offers, taken.fourcc, [](const FormatOffer& o) { return o.fpsAtTaken; });
    if (taken.fps > 0 && quickest.fpsAtTaken > taken.fps * sameRate) {
        better.push_back("a faster rate at " + sizeText(taken.size) + ", " +
                         rateText(quickest.fpsAtTaken) + " in " + quickest.fourcc +
                         " (set CAP_PROP_FPS to " + rateNumber(quickest.fpsAtTaken) +
                         fourccAdvice(quickest, taken) + ")");
    }
    if (better.empty()) return {};
    std::string line = "OpenCV took " + sizeText(taken.size);
    if (!taken.fourcc.empty()) line += " in " + taken.fourcc;
    if (taken.fps > 0) line += " at " + rateText(taken.fps);
    line += "; the camera also offers ";
    for (std::size_t i = 0; i < better.size(); ++i) line += (i == 0 ? "" : ", and ") + better[i];
    return line + ": ask OpenCV for it before the first read";
}

}  // namespace

std::vector<std::string> describeOffers(const std::vector<FormatOffer>& offers,
                                        const TakenFormat& taken) {
    if (offers.empty()) return {};
    std::vector<std::string> lines = summarise(offers, taken.size);
    const std::string advice = advise(offers, taken);
    if (!advice.empty()) lines.push_back(advice);
    return lines;
}

std::string fourccText(unsigned int code) {
    std::string text;
    for (int shift = 0; shift < 32; shift += 8) {
        const char c = static_cast<char>((code >> shift) & 0xFF);
        if (c < 0x20 || c > 0x7E) return {};
        text += c;
    }
    // Some codes are padded with blanks: "Y8  ", "GREY".
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}
