// Says what a USB controller's bandwidth let stream and what did not, from the findings' facts.
#include "diagnosis/words/usbSentences.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "diagnosis/trialLength.h"
#include "diagnosis/words/sentenceWords.h"

using namespace sentenceWords;

namespace usbSentences {

namespace {

// "bus 2 on dummy_hcd.1" or "bus 2".
std::string busText(long long bus, const Facts& controllers) {
    // An entry with the right bus but no controller name is passed over and the search goes on, so
    // a later entry for the same bus can still supply the name. If none does, the sentence falls
    // back to the bare bus number.
    for (const Facts& controller : controllers) {
        if (whole(controller, "bus") != bus || text(controller, "controller").empty()) continue;
        return "bus " + std::to_string(bus) + " on " + text(controller, "controller");
    }
    return "bus " + std::to_string(bus);
}

// The controllers, each with its buses: "dummy_hcd.0 (bus 1), 0000:00:14.0 (buses 3 and 4)".
std::string controllersText(const Facts& controllers) {
    // A vector of pairs rather than a map keeps the controllers in the order in which they first
    // appear in the facts.
    std::vector<std::pair<std::string, std::vector<long long>>> grouped;
    for (const Facts& controller : controllers) {
        const std::string name = text(controller, "controller");
        auto found = std::find_if(grouped.begin(), grouped.end(),
                                  [&](const auto& group) { return group.first == name; });
        // Inserting can move the vector's elements, which makes the old iterator invalid, so the
        // one that insert returns takes its place before the bus is added.
        if (found == grouped.end()) found = grouped.insert(grouped.end(), {name, {}});
        found->second.push_back(whole(controller, "bus"));
    }
    std::string listed;
    for (const auto& [name, buses] : grouped) {
        std::string busList;
        for (std::size_t i = 0; i < buses.size(); ++i) {
            // The first test must come before the last-element test: with a single bus, index 0 is
            // also the last, and it would otherwise get a leading " and ". Buses 1, 2 and 3 give
            // "1, 2 and 3".
            busList += (i == 0                  ? ""
                        : i + 1 == buses.size() ? " and "
                                                : ", ") +
                       std::to_string(buses[i]);
        }
        // Controllers without a name share the empty string as their key, so they end up in one
        // group: two of them on buses 1 and 2 read "a controller (buses 1 and 2)".
        listed += (listed.empty() ? "" : ", ") +
                  (name.empty() ? std::string("a controller") : name) +
                  (buses.size() == 1 ? " (bus " : " (buses ") + busList + ")";
    }
    return listed;
}

// "camera 0", "cameras 0 and 1", "cameras 0, 1 and 3".
std::string camerasText(const Facts& devices) {
    std::string listed;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        // The devices are plain numbers here, not objects with keys as the controllers are.
        listed += (i == 0                    ? ""
                   : i + 1 == devices.size() ? " and "
                                             : ", ") +
                  std::to_string(devices[i].get<long long>());
    }
    return (devices.size() == 1 ? "camera " : "cameras ") + listed;
}

// Joins with "or", since the modes are alternatives that were tried one after another. An empty
// list gives an empty string, so the callers test for that first and choose other wording.
std::string modesText(const Facts& modes) {
    std::string listed;
    for (std::size_t i = 0; i < modes.size(); ++i) {
        listed += (i == 0 ? "" : i + 1 == modes.size() ? " or " : ", ") + modeText(modes[i]);
    }
    return listed;
}

}  // namespace

// Builds one long sentence in a fixed order: the refusal, who holds the bandwidth now, the
// controller's budget, this camera's bus, then the machine's controllers. The keys read with at()
// must be present even when their lists are empty, because at() throws on a missing key.
std::string bandwidthRefused(const Facts& f) {
    const Facts& controllers = f.at("controllers");
    std::string sentence = text(f, "node") +
                           " opened, but its stream could not start: the USB host controller had "
                           "no bandwidth left for it (VIDIOC_STREAMON: No space left on device)";
    const Facts& streaming = f.at("streaming");
    if (streaming.empty()) {
        sentence +=
            "; no USB camera streams now, so other USB devices on its controller hold "
            "what it needs";
    } else {
        sentence += "; streaming now: ";
        for (std::size_t i = 0; i < streaming.size(); ++i) {
            const Facts& camera = streaming[i];
            // This tool comes first when it holds the camera, and the other processes follow.
            // Whichever reader is first brings the words ", read by ", the rest only a comma: ",
            // read by this tool, viewer (process 812)". With no reader at all the text stays empty
            // and the bus is the last thing before the bracket.
            std::string by = camera.value("heldHere", false) ? ", read by this tool" : "";
            for (const Facts& holder : camera.at("holders")) {
                by += (by.empty() ? ", read by " : ", ") + text(holder, "name") + " (process " +
                      decimal(holder, "pid") + ")";
            }
            const std::string node = text(camera, "node");
            sentence += std::string(i == 0 ? "" : "; ") + (node.empty() ? "a camera" : node) +
                        " (" + text(camera, "name") + ", " +
                        busText(whole(camera, "bus"), controllers) + by + ") reserves " +
                        decimal(camera, "bytesPerMicroframe") +
                        " bytes per microframe (its alternate setting " +
                        decimal(camera, "alternateSetting") + ")";
        }
        // The total is taken from the facts, not added up from the cameras listed above, so
        // whoever makes the finding must keep the two in agreement. It is read only when something
        // streams.
        sentence += ", " + decimal(f, "reservedBytes") + " bytes in all";
    }
    // The budget continues either branch: "hold what it needs of the ..." when nothing streams,
    // "bytes in all, of the ..." when something does. That is why only the second form starts with
    // a comma.
    sentence += std::string(streaming.empty() ? " of the " : ", of the ") +
                decimal(f, "periodicBytes") +
                " a high-speed controller gives all periodic transfers in a 125 µs microframe; "
                "this camera hangs on " +
                busText(whole(f, "bus"), controllers);
    if (!controllers.empty())
        sentence += "; this machine's USB controllers: " + controllersText(controllers);
    return sentence;
}

// The bracket opened before "refused in" stays open until the return, so that the modes tried in
// between can be added inside it.
std::string wayOut(const Facts& f) {
    const std::string camera = "camera " + decimal(f, "device");
    std::string sentence = camera + " streams beside " + camerasText(f.at("others")) + " in " +
                           modeText(f.at("proven")) +
                           ", which asks less of the USB bandwidth: read together again, each "
                           "delivered its " +
                           std::to_string(trialLength) + " frames (refused in " +
                           modeText(f.at("refused"));
    if (!f.at("tried").empty()) sentence += ", and in " + modesText(f.at("tried"));
    return sentence + "); the lines below read them so";
}

// Tells three outcomes apart: the reading did not end in time, there was no cheaper mode to try,
// or the cheaper modes were tried and delivered nothing.
std::string noWayOut(const Facts& f) {
    const std::string camera = "camera " + decimal(f, "device");
    // A missing "late" counts as false. This case returns early, so such a finding needs only the
    // device and the others, not the tried modes, the refused mode or the controllers.
    if (f.value("late", false)) {
        return "reading " + camera + " beside " + camerasText(f.at("others")) +
               " again did not end in time; the tool stopped waiting and tries no more modes";
    }
    std::string sentence = camera + " delivered no frame beside " + camerasText(f.at("others"));
    if (f.at("tried").empty()) {
        sentence += ", and it offers no mode that asks less than " + modeText(f.at("refused"));
    } else {
        sentence += " in any mode that asks less either (" + modesText(f.at("tried")) +
                    "): it asks as much of the USB bandwidth whatever the mode, as many cameras "
                    "do";
    }
    sentence += "; only a port on another USB controller";
    const Facts& controllers = f.at("controllers");
    if (!controllers.empty()) sentence += " (this machine's: " + controllersText(controllers) + ")";
    return sentence + ", or one camera at a time, lets them stream";
}

}  // namespace usbSentences
