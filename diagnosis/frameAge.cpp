// Judges the ages of the frames a program got at its own pace, and which remedy is worth it.
#include "diagnosis/frameAge.h"

#include <algorithm>
#include <cmath>

#include "diagnosis/frameLimits.h"
#include "diagnosis/median.h"
#include "diagnosis/programLines.h"

namespace {

// How far ahead of the program's clock a frame's own time may be, at the least.
constexpr double shortestAheadMs = 50;
// A remedy must make frames fresher by half a period, and by this much at least, to count.
constexpr double clearlyFresherMs = 20;
constexpr double clearlyFresherPeriods = 0.5;
// A wait for a frame beyond the work this long, and this many periods, is a stall.
constexpr double stallMs = 2000;
constexpr double stallPeriods = 10;
// A cure leaves frames no older than the program's own work and this many periods besides: one
// a second old, if a little less old than before, cured nothing.
constexpr double curedPeriods = 3;

// What each remedy costs the program: a line, a different pipeline, grabbing more, a thread.
int costOf(const std::string& remedy) {
    if (remedy == remedies::bufferOne) return 0;
    if (remedy == remedies::appsinkDrop) return 1;
    if (remedy == remedies::grabAhead) return 2;
    return 3;
}

// The read as it comes that `remedy` is measured against: on its back end and in its mode. The
// dropping pipeline is built in the trial's mode, so it is measured against the trial's back end
// read as it comes (the first read), never against GStreamer's own pipeline, which may take
// another mode.
std::optional<std::size_t> baseOf(const std::vector<PaceRead>& reads, std::size_t remedy) {
    if (reads[remedy].remedy == remedies::appsinkDrop) {
        if (!reads.empty() && reads.front().remedy == remedies::asItComes &&
            reads.front().backend != "GSTREAMER") {
            return 0;
        }
        return std::nullopt;
    }
    for (std::size_t k = 0; k < reads.size(); ++k) {
        if (reads[k].remedy == remedies::asItComes && reads[k].backend == reads[remedy].backend) {
            return k;
        }
    }
    return std::nullopt;
}

double fresherBy(double periodMs) {
    return std::max(clearlyFresherMs, clearlyFresherPeriods * periodMs);
}

// Whether frames `ageMs` old, at `workMs` of work a frame, are as fresh as a program at that
// pace can have them, within a few periods; none is judged without a period.
bool curedAge(double ageMs, double workMs, double periodMs) {
    return periodMs <= 0 || ageMs <= std::max(0.0, workMs) + curedPeriods * periodMs;
}

}  // namespace

AgeFigures ageFigures(const PaceRead& read, double periodMs, std::size_t warmUp, double workMs) {
    AgeFigures figures;
    std::vector<HandedFrame> frames = read.frames;
    // The frames the queue held from the start come in a burst, fresher than those after.
    const std::size_t queued =
        read.buffers > 0 && read.buffers < 64 ? static_cast<std::size_t>(read.buffers) + 1 : 0;
    std::size_t left = 0;
    if (queued > warmUp && frames.size() >= queued + 2) {
        left = queued;
    } else if (frames.size() >= warmUp + 2) {
        left = warmUp;
    } else if (frames.size() >= 2) {
        left = 1;  // the first frame came as the stream started: the next one is the program's
    }
    frames.erase(frames.begin(), frames.begin() + static_cast<long>(left));
    figures.frames = static_cast<int>(frames.size());
    if (frames.empty()) return figures;
    const double span = frames.back().handedMs - frames.front().handedMs;
    if (frames.size() > 1 && span > 0) {
        figures.fps = 1000.0 * static_cast<double>(frames.size() - 1) / span;
    }
    if (read.periodMs > 0) periodMs = read.periodMs;
    // A driver may stamp a frame with the time it was due rather than the time it was done
    // (vivid does), up to a period after the program had it: such a frame was as fresh as any.
    const double aheadMs = std::max(periodMs, shortestAheadMs);
    std::vector<double> ages;
    for (const HandedFrame& frame : frames) {
        const double age = frame.handedMs - frame.timestampMs;
        if (frame.timestampMs <= 0 || age < -aheadMs || age > longestAgeAtWorkMs) return figures;
        ages.push_back(std::max(0.0, age));
        figures.aheadMs = std::max(figures.aheadMs, -age);
    }
    figures.medianMs = median(ages);
    figures.worstMs = *std::max_element(ages.begin(), ages.end());
    const double stallFrom = std::max(stallMs, stallPeriods * std::max(periodMs, 0.0));
    // Whether the program waited that long beyond its work for the frame it got at `to`.
    const auto stalledAt = [&](const HandedFrame& from, const HandedFrame& to) {
        return workMs >= 0 && to.handedMs - from.handedMs - workMs >= stallFrom;
    };
    for (std::size_t k = 1; k < read.frames.size(); ++k) {
        if (stalledAt(read.frames[k - 1], read.frames[k])) {
            figures.stallMs = std::max(
                figures.stallMs, read.frames[k].handedMs - read.frames[k - 1].handedMs - workMs);
        }
    }
    if (periodMs <= 0) return figures;
    for (std::size_t k = 1; k < frames.size(); ++k) {
        // During a stall the camera made no frame: none was missed.
        if (stalledAt(frames[k - 1], frames[k])) continue;
        // A broken driver's times may lie years apart: no gap counts more than a day's frames.
        const double periods = std::min(
            (frames[k].timestampMs - frames[k - 1].timestampMs) / periodMs, mostFramesInAGap);
        figures.skipped += std::max(0LL, std::llround(periods) - 1);
    }
    return figures;
}

Finding paceReadFinding(int device, const PaceRead& read, const AgeFigures& figures, double workMs,
                        double periodMs) {
    Finding finding{"fresh.read"};
    finding.facts["device"] = device;
    finding.facts["backend"] = read.backend;
    finding.facts["remedy"] = read.remedy;
    finding.facts["workMs"] = workMs;
    finding.facts["periodMs"] = read.periodMs > 0 ? read.periodMs : periodMs;
    finding.facts["opened"] = read.opened;
    finding.facts["finished"] = read.finished;
    finding.facts["frames"] = figures.frames;
    finding.facts["medianAgeMs"] = figures.medianMs;
    finding.facts["worstAgeMs"] = figures.worstMs;
    finding.facts["fps"] = figures.fps;
    finding.facts["skipped"] = figures.skipped;
    if (figures.stallMs > 0) finding.facts["stallMs"] = figures.stallMs;
    if (figures.aheadMs > 0) finding.facts["aheadMs"] = figures.aheadMs;
    if (read.bufferSizeSet) finding.facts["bufferSizeSet"] = *read.bufferSizeSet;
    if (read.buffers >= 0) finding.facts["buffers"] = read.buffers;
    if (read.remedy == remedies::grabAhead) finding.facts["grabs"] = read.grabsPerFrame;
    if (!read.pipeline.empty()) finding.facts["pipeline"] = read.pipeline;
    if (!read.error.empty()) finding.facts["error"] = read.error;
    return finding;
}

std::optional<std::size_t> freshestRemedy(const std::vector<PaceRead>& reads,
                                          const std::vector<AgeFigures>& figures, double periodMs,
                                          double workMs) {
    std::vector<std::size_t> worth;
    for (std::size_t k = 0; k < reads.size(); ++k) {
        if (reads[k].remedy == remedies::asItComes || figures[k].medianMs < 0) continue;
        // A back end that refused the remedy read as it always does: nothing was cured.
        if (reads[k].bufferSizeSet == false) continue;
        const std::optional<std::size_t> base = baseOf(reads, k);
        // A read during which the camera stalled is no measure, of the remedy or against it.
        if (!base || figures[*base].medianMs < 0 || figures[*base].stallMs > 0 ||
            figures[k].stallMs > 0) {
            continue;
        }
        // Frames read as they come within a period and a half of being made need no cure.
        if (periodMs > 0 && figures[*base].medianMs <= freshPeriods * periodMs) continue;
        if (figures[*base].medianMs - figures[k].medianMs < fresherBy(periodMs)) continue;
        // One that gives the program fewer frames a second costs more than it gives.
        if (figures[k].fps < keptShare * figures[*base].fps) continue;
        if (!curedAge(figures[k].medianMs, workMs, periodMs)) continue;
        worth.push_back(k);
    }
    if (worth.empty()) return std::nullopt;
    double freshest = figures[worth.front()].medianMs;
    for (std::size_t k : worth) freshest = std::min(freshest, figures[k].medianMs);
    // Of those about as fresh as the freshest, the cheapest.
    std::optional<std::size_t> chosen;
    for (std::size_t k : worth) {
        if (figures[k].medianMs - freshest >= fresherBy(periodMs)) continue;
        if (!chosen || costOf(reads[k].remedy) < costOf(reads[*chosen].remedy)) chosen = k;
    }
    return chosen;
}

Findings judgeFreshness(int device, double workMs, double periodMs,
                        const std::vector<PaceRead>& reads, const Facts& opening) {
    Findings findings;
    std::vector<AgeFigures> figures;
    for (const PaceRead& read : reads) {
        figures.push_back(ageFigures(read, periodMs, 2, workMs));
        findings.push_back(paceReadFinding(device, read, figures.back(), workMs, periodMs));
    }
    std::optional<std::size_t> best = freshestRemedy(reads, figures, periodMs, workMs);
    // What a program that names no back end gets, where that is another back end than the
    // trial's: as fresh as the remedy and as many frames a second, it needs none.
    std::optional<std::size_t> byDefault;
    for (std::size_t k = 1; best && k < reads.size() && !byDefault; ++k) {
        if (reads[k].remedy == remedies::asItComes && reads[k].backend != reads[0].backend &&
            figures[k].medianMs >= 0 && figures[k].stallMs <= 0 &&
            figures[k].medianMs - figures[*best].medianMs < fresherBy(periodMs) &&
            figures[k].fps >= keptShare * figures[*best].fps) {
            byDefault = k;
        }
    }
    if (byDefault) {
        Finding fresh{"fresh.default-fresh"};
        fresh.facts["device"] = device;
        fresh.facts["workMs"] = workMs;
        fresh.facts["backend"] = reads[*byDefault].backend;
        fresh.facts["asItComesMs"] = figures[*byDefault].medianMs;
        fresh.facts["trialBackend"] = reads[0].backend;
        findings.push_back(fresh);
    }
    if (best) {
        const PaceRead& read = reads[*best];
        const AgeFigures& base = figures[*baseOf(reads, *best)];
        Finding chosen{"fresh.best"};
        chosen.facts["device"] = device;
        chosen.facts["backend"] = read.backend;
        chosen.facts["remedy"] = read.remedy;
        chosen.facts["workMs"] = workMs;
        chosen.facts["periodMs"] = periodMs;
        chosen.facts["medianAgeMs"] = figures[*best].medianMs;
        chosen.facts["worstAgeMs"] = figures[*best].worstMs;
        chosen.facts["fps"] = figures[*best].fps;
        chosen.facts["asItComesMs"] = base.medianMs;
        if (read.remedy == remedies::grabAhead) chosen.facts["grabs"] = read.grabsPerFrame;
        if (!read.pipeline.empty()) chosen.facts["pipeline"] = read.pipeline;
        findings.push_back(chosen);
        for (const char* language : {"C++", "Python"}) {
            Facts asked = {{"language", language},
                           {"device", device},
                           {"backend", read.backend},
                           {"remedy", read.remedy}};
            if (read.remedy == remedies::grabAhead) asked["grabs"] = read.grabsPerFrame;
            if (!read.pipeline.empty()) asked["pipeline"] = read.pipeline;
            if (opening.is_object()) asked.update(opening);
            for (const RemedyLine& line : remedyLines(asked)) {
                Finding code{"fresh.code"};
                code.facts = asked;
                code.facts["place"] = line.place;
                code.facts["code"] = Facts::array({programLines(language, line.code)});
                findings.push_back(std::move(code));
            }
        }
        return findings;
    }
    Finding none{"fresh.none"};
    none.facts["device"] = device;
    none.facts["workMs"] = workMs;
    none.facts["periodMs"] = periodMs;
    std::optional<std::size_t> base;
    for (std::size_t k = 0; k < reads.size() && !base; ++k) {
        if (reads[k].remedy == remedies::asItComes && figures[k].medianMs >= 0) base = k;
    }
    const bool remedyRead = std::any_of(reads.begin(), reads.end(), [](const PaceRead& read) {
        return read.remedy != remedies::asItComes;
    });
    if (!base) {
        none.facts["reason"] = "no-ages";
    } else {
        none.facts["backend"] = reads[*base].backend;
        none.facts["asItComesMs"] = figures[*base].medianMs;
        if (periodMs > 0 && figures[*base].medianMs <= freshPeriods * periodMs) {
            none.facts["reason"] = "fresh-already";
        } else if (figures[*base].stallMs > 0) {
            none.facts["reason"] = "stalled";
            none.facts["stallMs"] = figures[*base].stallMs;
        } else {
            none.facts["reason"] = remedyRead ? "none-fresher" : "not-tried";
        }
    }
    findings.push_back(none);
    return findings;
}

std::optional<Finding> bufferOneProof(int device, double trialAgeMs, double workMs, double periodMs,
                                      const PaceRead& read) {
    const AgeFigures figures = ageFigures(read, periodMs);
    const bool refused = read.bufferSizeSet == false;
    if (!read.opened || (!refused && figures.medianMs < 0)) return std::nullopt;
    Finding proof{"fresh.buffer-one"};
    proof.facts["device"] = device;
    proof.facts["backend"] = read.backend;
    proof.facts["trialAgeMs"] = trialAgeMs;
    proof.facts["workMs"] = workMs;
    proof.facts["periodMs"] = periodMs;
    proof.facts["bufferSizeSet"] = !refused;
    if (read.buffers >= 0) proof.facts["buffers"] = read.buffers;
    proof.facts["medianAgeMs"] = figures.medianMs;
    proof.facts["worstAgeMs"] = figures.worstMs;
    proof.facts["helped"] = !refused && figures.medianMs >= 0 &&
                            trialAgeMs - figures.medianMs >= fresherBy(periodMs) &&
                            curedAge(figures.medianMs, workMs, periodMs);
    if (!read.error.empty()) proof.facts["error"] = read.error;
    return proof;
}
