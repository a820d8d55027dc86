// Chooses the modes worth reading a camera in, and turns what each read gave into findings.
#include "diagnosis/cameraModes.h"

#include <algorithm>

#include "diagnosis/frameTiming.h"
#include "diagnosis/programLines.h"

namespace {

// Rates within 5 % are the same rate (29.97 and 30 fps, a rate read against the one set).
constexpr double sameRate = 1.05;
// Only modesToSearch cuts its list to this; chooseBetterModes cannot pass it, as it makes three
// picks at most.
constexpr std::size_t mostModes = 3;

// One size of one format, with its best rate.
struct Candidate {
    // Borrowed, not owned: it points into the vector given to candidatesOf, so that vector must
    // outlive the candidates and must not grow or be reordered meanwhile.
    const FormatOffer* offer;
    SizeRate at;
};

// Every size of every format with its rate; a format that tells no sizes one by one gives its
// largest and the size taken.
std::vector<Candidate> candidatesOf(const std::vector<FormatOffer>& offers, cv::Size taken) {
    std::vector<Candidate> candidates;
    for (const FormatOffer& offer : offers) {
        if (!offer.rates.empty()) {
            for (const SizeRate& rate : offer.rates) candidates.push_back({&offer, rate});
            continue;
        }
        candidates.push_back({&offer, {offer.largest, offer.fpsAtLargest}});
        // A rate above 0 at the size taken is the sign that the format offers that size; when it
        // is also the largest, the line above has listed it already.
        if (offer.fpsAtTaken > 0 && taken != offer.largest) {
            candidates.push_back({&offer, {taken, offer.fpsAtTaken}});
        }
    }
    return candidates;
}

// Copies what it needs out of the offer, so the mode stays valid after the offers are gone. The
// format is to be set only when it differs from the one taken and has a code: with YUYV taken, a
// YUYV mode leaves setFourcc false.
CameraMode modeOf(const Candidate& candidate, const TakenFormat& taken) {
    const std::string& fourcc = candidate.offer->fourcc;
    // Formats without a code OpenCV can be asked for (DirectShow's RGB formats) are what the
    // back end converts to anyway.
    return {candidate.at.size, fourcc, candidate.at.fps,
            fourcc != taken.fourcc && !paddedFourcc(fourcc).empty()};
}

// The candidate that `better` ranks first among those `eligible` lets through; on a tie the
// format taken, then the first offered.
template <typename Eligible, typename Better>
std::optional<Candidate> best(const std::vector<Candidate>& candidates, const TakenFormat& taken,
                              Eligible eligible, Better better) {
    std::optional<Candidate> chosen;
    for (const Candidate& candidate : candidates) {
        if (!eligible(candidate)) continue;
        // Two candidates tie when neither is better than the other. The earlier one then stays,
        // unless the newcomer has the format taken and the earlier one has not, which spares the
        // program a change of format.
        if (!chosen || better(candidate, *chosen) ||
            (!better(*chosen, candidate) && candidate.offer->fourcc == taken.fourcc &&
             chosen->offer->fourcc != taken.fourcc)) {
            chosen = candidate;
        }
    }
    return chosen;
}

// The formats of the camera's own kind: a colour camera's greyscale mode is no better mode for a
// program that wants its colour picture.
std::vector<FormatOffer> ownKindOffers(const std::vector<FormatOffer>& offers) {
    std::vector<std::string> fourccs;
    for (const FormatOffer& offer : offers) fourccs.push_back(offer.fourcc);
    const CameraKind kind = cameraKindOf(fourccs);
    // With no kind to filter by, all the formats stay in play.
    if (kind == CameraKind::Unknown) return offers;
    std::vector<FormatOffer> own;
    for (const FormatOffer& offer : offers) {
        if (formatKind(offer.fourcc) == kind) own.push_back(offer);
    }
    return own;
}

// Rate and setFourcc are left out on purpose of the comparison: one size in one format is one
// mode, and addUnlessThere keeps the rate of whichever came first.
bool sameMode(const CameraMode& a, const CameraMode& b) {
    return a.size == b.size && a.fourcc == b.fourcc;
}

void addUnlessThere(std::vector<CameraMode>& modes, const CameraMode& mode) {
    for (const CameraMode& there : modes) {
        if (sameMode(there, mode)) return;
    }
    modes.push_back(mode);
}

}  // namespace

Facts modeFacts(const CameraMode& mode) {
    Facts facts = Facts::object();
    facts["size"] = sizeFacts(mode.size);
    facts["fourcc"] = mode.fourcc;
    facts["fps"] = mode.fps;
    facts["setFourcc"] = mode.setFourcc;
    return facts;
}

std::vector<CameraMode> chooseBetterModes(const std::vector<FormatOffer>& allOffers,
                                          const TakenFormat& taken) {
    // Has to stay a named local for the whole function, since the candidates point into it.
    const std::vector<FormatOffer> offers = ownKindOffers(allOffers);
    const std::vector<Candidate> candidates = candidatesOf(offers, taken.size);
    const int takenArea = taken.size.area();
    // Strictly more pixels, so another shape of equal area does not count. With no size taken the
    // area is 0, and any real size is larger.
    const auto larger = [&](const Candidate& c) { return c.at.size.area() > takenArea; };
    const auto moreArea = [](const Candidate& a, const Candidate& b) {
        return a.at.size.area() > b.at.size.area() ||
               (a.at.size.area() == b.at.size.area() && a.at.fps > b.at.fps);
    };
    std::vector<CameraMode> modes;
    if (auto largest = best(candidates, taken, larger, moreArea)) {
        addUnlessThere(modes, modeOf(*largest, taken));
    }
    // Without the rate taken, no mode can be said to keep it or to beat it.
    if (taken.fps <= 0) return modes;
    // With 30 fps taken, 29.97 keeps the rate (29.97 * 1.05 is about 31.5), while 25 does not
    // (26.25).
    const auto keepsRate = [&](const Candidate& c) {
        return larger(c) && c.at.fps * sameRate >= taken.fps;
    };
    // When the largest picture already keeps the rate, this picks the same candidate again and
    // addUnlessThere drops it.
    if (auto keeping = best(candidates, taken, keepsRate, moreArea)) {
        addUnlessThere(modes, modeOf(*keeping, taken));
    }
    // The gain must exceed the tolerance: at 30 fps taken, a mode has to offer more than 31.5 to
    // count as faster.
    const auto faster = [&](const Candidate& c) {
        return c.at.size == taken.size && c.at.fps > taken.fps * sameRate;
    };
    const auto quicker = [](const Candidate& a, const Candidate& b) { return a.at.fps > b.at.fps; };
    if (auto fastest = best(candidates, taken, faster, quicker)) {
        addUnlessThere(modes, modeOf(*fastest, taken));
    }
    return modes;
}

std::vector<CameraMode> modesToSearch(const std::vector<FormatOffer>& allOffers,
                                      const TakenFormat& taken) {
    const std::vector<FormatOffer> offers = ownKindOffers(allOffers);
    std::vector<CameraMode> modes;
    for (const FormatOffer& offer : offers) {
        const bool atTaken = offer.fpsAtTaken > 0 && taken.size.area() > 0;
        // Each format gives a single mode: at the size taken if the format has it, otherwise at
        // its largest size.
        CameraMode mode = modeOf({&offer, atTaken ? SizeRate{taken.size, offer.fpsAtTaken}
                                                  : SizeRate{offer.largest, offer.fpsAtLargest}},
                                 taken);
        // This is the mode that has just delivered nothing. The same format at another size is
        // still worth a try.
        if (offer.fourcc == taken.fourcc && mode.size == taken.size) continue;
        addUnlessThere(modes, mode);
    }
    // Sorting comes before the cut so that the slowest are dropped, and it is stable so that equal
    // rates keep the camera's order: 15, 30, 60, 30 becomes 60, 30, 30.
    std::stable_sort(modes.begin(), modes.end(),
                     [](const CameraMode& a, const CameraMode& b) { return a.fps > b.fps; });
    if (modes.size() > mostModes) modes.resize(mostModes);
    return modes;
}

bool delivered(const CameraMode& asked, const ModeRead& read) {
    // The rate is not looked at: a read that modeTried calls "slow" still counts as delivered
    // here. A read that missed its deadline does not, even if it has frames.
    return read.finished && read.opened && read.frames > 0 && !read.black &&
           read.size == asked.size;
}

Finding judgeModeAsked(const CameraMode& asked, const TakenFormat& taken, double readFps) {
    Finding finding{"mode.asked"};
    finding.facts["asked"] = modeFacts(asked);
    Facts got = Facts::object();
    got["size"] = sizeFacts(taken.size);
    got["fourcc"] = taken.fourcc;
    got["fps"] = taken.fps;
    // Recorded beside the rest but not judged; the comparison below uses the rate the back end
    // reported.
    got["readFps"] = readFps;
    finding.facts["got"] = got;
    std::vector<std::string> differs;
    if (taken.size != asked.size) differs.push_back("size");
    // A format that was never asked for cannot have been refused, so it is compared only when
    // setFourcc is on.
    if (asked.setFourcc && taken.fourcc != asked.fourcc) differs.push_back("format");
    // The tolerance holds both ways. For 30 asked, 29.97 passes, 25 differs (26.25 < 30), and so
    // does 60 (31.5 < 60). A taken rate of 0 differs from any rate asked.
    if (asked.fps > 0 && (taken.fps * sameRate < asked.fps || asked.fps * sameRate < taken.fps)) {
        differs.push_back("rate");
    }
    finding.facts["differs"] = differs;
    finding.facts["taken"] = differs.empty();
    return finding;
}

Finding modeTried(const CameraMode& asked, const ModeRead& read, const TakenFormat& taken) {
    Finding finding{"modes.tried"};
    finding.facts["asked"] = modeFacts(asked);
    // The first test that matches below names the outcome, so their order matters: size and
    // blackness mean something only once frames came, and black frames of a wrong size are told as
    // a size mismatch. This value stands when none matches.
    std::string outcome = "as-asked";
    if (!read.finished) {
        outcome = "unfinished";
    } else if (!read.opened) {
        outcome = "not-opened";
    } else if (read.frames == 0) {
        outcome = "no-frame";
    } else if (read.size != asked.size) {
        // Tells a camera that stayed at the trial's size from one that went to a third size.
        outcome = read.size == taken.size ? "size-kept" : "other-size";
    } else if (read.black) {
        outcome = "black";
    } else if (asked.fps > 0 && read.fps > 0 && !keepsUp(read.fps, asked.fps)) {
        // Needs both rates. A read of a single frame has a measured rate of 0, so it is never
        // called slow.
        outcome = "slow";
    }
    finding.facts["outcome"] = outcome;
    Facts got = Facts::object();
    got["frames"] = read.frames;
    got["seconds"] = read.seconds;
    got["size"] = sizeFacts(read.size);
    got["fps"] = read.fps;
    got["damagedFrames"] = read.damagedFrames;
    got["reportedSize"] = sizeFacts(read.reportedSize);
    got["reportedFourcc"] = read.reportedFourcc;
    got["reportedFps"] = read.reportedFps;
    if (!read.error.empty()) got["error"] = read.error;
    finding.facts["got"] = got;
    return finding;
}

Findings modeCode(int deviceIndex, const std::string& backend, const CameraMode& mode,
                  const std::vector<std::string>& order) {
    Findings findings;
    for (const char* language : {"C++", "Python"}) {
        Finding finding{"modes.code"};
        finding.facts["language"] = language;
        finding.facts["device"] = deviceIndex;
        finding.facts["backend"] = backend;
        finding.facts["mode"] = modeFacts(mode);
        finding.facts["order"] = order;
        // Must come after the facts above, because openingLines builds the code from them.
        finding.facts["code"] = Facts::array({programLines(language, openingLines(finding.facts))});
        findings.push_back(std::move(finding));
    }
    return findings;
}
