// Reads the documents of many hosts, checks each is the tool's and of the format this version
// writes, and gathers what they say.
#include "report/fleetSummary.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

// The document format this version reads; a document of another is left out.
constexpr int readableFormat = 1;

// The largest document read; a larger one is no document the tool wrote.
constexpr std::size_t largestDocument = 64 * 1024 * 1024;

// A member of the type asked for, or nothing: outside documents are read with no trust.
const Facts* member(const Facts& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::string textOf(const Facts& object, const char* key) {
    const Facts* value = member(object, key);
    return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

bool flagOf(const Facts& object, const char* key) {
    const Facts* value = member(object, key);
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

double numberOf(const Facts& object, const char* key) {
    const Facts* value = member(object, key);
    return value != nullptr && value->is_number() ? value->get<double>() : 0.0;
}

const Facts& arrayOf(const Facts& object, const char* key) {
    static const Facts empty = Facts::array();
    const Facts* value = member(object, key);
    return value != nullptr && value->is_array() ? *value : empty;
}

// How bad a verdict is, the worst first.
int rank(const std::string& verdict) {
    if (verdict == "not-compatible") return 0;
    if (verdict == "time-limit") return 1;
    if (verdict == "no-camera") return 2;
    if (verdict == "bad-usage") return 3;
    if (verdict == "no-document") return 4;
    if (verdict == "mode-not-taken") return 5;
    if (verdict == "not-tried") return 6;
    return 7;  // compatible
}

// Whether a finding can be the reason a camera failed: what was found of its opening, its
// reads, the devices; not what was read well or written.
bool isReason(const std::string& id) {
    static const std::set<std::string> notReasons{
        "trial.frames-read",   "devices.named",      "snapshot.written",
        "report.written",      "metrics.written",    "offers.formats",
        "offers.more-formats", "offers.other-sizes", "waiting"};
    if (notReasons.count(id) != 0) return false;
    for (const char* prefix : {"open.", "trial.", "devices.", "run.", "libcamera.", "picture."}) {
        if (id.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// The first finding of `findings` that says why, with its identifier and sentence; null when
// none does.
Facts reasonOf(const Facts& findings) {
    for (const Facts& finding : findings) {
        const std::string id = textOf(finding, "id");
        if (isReason(id)) return {{"id", id}, {"sentence", textOf(finding, "sentence")}};
    }
    return nullptr;
}

// The finding of `findings` with identifier `id`; null when none.
Facts findingWith(const Facts& findings, const std::string& id) {
    for (const Facts& finding : findings) {
        if (textOf(finding, "id") == id) {
            return {{"id", id}, {"sentence", textOf(finding, "sentence")}};
        }
    }
    return nullptr;
}

// The device of `document` with number `index`: its label, kind and identity.
const Facts* deviceOf(const Facts& document, double index) {
    for (const Facts& device : arrayOf(document, "devices")) {
        const Facts* number = member(device, "index");
        if (number != nullptr && number->is_number() && number->get<double>() == index)
            return &device;
    }
    return nullptr;
}

// One camera's row, from its trial in `document`.
Facts cameraRow(const Facts& document, const Facts& trial) {
    Facts row = Facts::object();
    const double index = numberOf(trial, "device");
    row["device"] = static_cast<long long>(index);
    const Facts* device = deviceOf(document, index);
    row["label"] = device != nullptr ? textOf(*device, "label") : std::string();
    // The trial's kind where it tells one, else the listing's.
    const std::string kind = !textOf(trial, "kind").empty() ? textOf(trial, "kind")
                             : device != nullptr            ? textOf(*device, "kind")
                                                            : std::string();
    if (!kind.empty()) row["kind"] = kind;
    if (device != nullptr) {
        const Facts* identity = member(*device, "identity");
        if (identity != nullptr) {
            const Facts& byId = arrayOf(*identity, "byId");
            if (!byId.empty() && byId[0].is_string()) row["byId"] = byId[0];
        }
    }
    const bool compatible = flagOf(trial, "compatible");
    const Facts* modeTaken = member(trial, "modeTaken");
    std::string verdict = compatible ? "compatible" : "not-compatible";
    if (compatible && modeTaken != nullptr && modeTaken->is_boolean() && !modeTaken->get<bool>())
        verdict = "mode-not-taken";
    row["verdict"] = verdict;
    row["framesRead"] = static_cast<long long>(numberOf(trial, "framesRead"));
    const Facts* taken = member(trial, "taken");
    if (taken != nullptr && taken->is_object()) {
        const Facts* size = member(*taken, "size");
        row["mode"] = {
            {"fourcc", textOf(*taken, "fourcc")},
            {"width", size != nullptr ? static_cast<long long>(numberOf(*size, "width")) : 0},
            {"height", size != nullptr ? static_cast<long long>(numberOf(*size, "height")) : 0},
            {"fps", numberOf(*taken, "fps")}};
    }
    if (numberOf(trial, "readFps") > 0) row["readFps"] = numberOf(trial, "readFps");
    const Facts& findings = arrayOf(trial, "findings");
    row["reason"] = nullptr;
    if (verdict == "mode-not-taken") row["reason"] = findingWith(findings, "mode.asked");
    if (verdict == "not-compatible") row["reason"] = reasonOf(findings);
    if (verdict == "not-compatible" && row["reason"].is_null())
        row["reason"] = findingWith(findings, "trial.frames-read");
    return row;
}

// The host's rows from one document: its trials, or what it says instead of one.
void addDocument(const Facts& document, Facts& cameras) {
    const Facts& findings = arrayOf(document, "findings");
    const Facts limit = findingWith(findings, "run.time-limit");
    std::vector<const Facts*> trials;
    const Facts* one = member(document, "trial");
    if (one != nullptr && one->is_object()) trials.push_back(one);
    for (const Facts& trial : arrayOf(document, "trials")) {
        if (trial.is_object()) trials.push_back(&trial);
    }
    for (const Facts* trial : trials) {
        cameras.push_back(cameraRow(document, *trial));
    }
    if (!trials.empty()) return;
    // No trial: the run was bounded first, used badly, found no camera, or only listed them.
    Facts row = Facts::object();
    row["device"] = nullptr;
    row["label"] = "";
    if (!limit.is_null()) {
        // The camera the limit stopped, as its trial's row would name it.
        for (const Facts& finding : findings) {
            const Facts* facts = member(finding, "facts");
            if (textOf(finding, "id") != "run.time-limit" || facts == nullptr) continue;
            const Facts* number = member(*facts, "device");
            const Facts* device = number != nullptr && number->is_number()
                                      ? deviceOf(document, number->get<double>())
                                      : nullptr;
            if (device == nullptr) break;
            row = cameraRow(document, {{"device", number->get<double>()}});
            break;
        }
        row["verdict"] = "time-limit";
        row["reason"] = limit;
    } else if (!textOf(document, "error").empty()) {
        row["verdict"] = "bad-usage";
        row["reason"] = {{"id", "usage"}, {"sentence", textOf(document, "error")}};
    } else if (arrayOf(document, "devices").empty()) {
        row["verdict"] = "no-camera";
        row["reason"] = reasonOf(findings);
    } else {
        for (const Facts& device : arrayOf(document, "devices")) {
            Facts listed = Facts::object();
            listed["device"] = static_cast<long long>(numberOf(device, "index"));
            listed["label"] = textOf(device, "label");
            if (!textOf(device, "kind").empty()) listed["kind"] = textOf(device, "kind");
            listed["verdict"] = "not-tried";
            listed["reason"] = nullptr;
            cameras.push_back(listed);
        }
        return;
    }
    cameras.push_back(row);
}

// Why a document is left out; empty when it is the tool's and of the format read here.
std::string rejection(const FleetDocument& document, Facts* parsed) {
    if (document.text.size() > largestDocument)
        return "damaged: larger than any document the tool writes";
    *parsed = Facts::parse(document.text, nullptr, false);
    if (parsed->is_discarded()) return "damaged: not valid JSON";
    const Facts* tool = member(*parsed, "tool");
    if (tool == nullptr || textOf(*tool, "name") != "webcam-check") {
        return "not a document of webcam-check";
    }
    const Facts* format = member(*parsed, "format");
    if (format == nullptr || !format->is_number_integer() ||
        format->get<long long>() != readableFormat) {
        return "of another format (" + (format != nullptr ? format->dump() : std::string("none")) +
               ") than this version reads (" + std::to_string(readableFormat) + ")";
    }
    if (!member(*parsed, "devices") || !(*parsed)["devices"].is_array()) {
        return "damaged: it has no list of devices";
    }
    return {};
}

int worstRank(const Facts& cameras) {
    int worst = 7;
    for (const Facts& camera : cameras)
        worst = std::min(worst, rank(camera["verdict"].get<std::string>()));
    return worst;
}

}  // namespace

Facts fleetSummary(const std::vector<FleetHost>& hosts) {
    Facts rows = Facts::array();
    Facts rejected = Facts::array();
    std::map<std::string, Facts> reasons;  // each reason's identifier: its sentence and hosts
    for (const FleetHost& host : hosts) {
        Facts row = Facts::object();
        row["host"] = host.name;
        Facts cameras = Facts::array();
        int read = 0;
        for (const FleetDocument& document : host.documents) {
            Facts parsed;
            const std::string why = rejection(document, &parsed);
            if (!why.empty()) {
                rejected.push_back({{"host", host.name}, {"file", document.file}, {"why", why}});
                continue;
            }
            ++read;
            const Facts* machine = member(parsed, "machine");
            if (machine != nullptr && !row.contains("machine")) {
                row["machine"] = {{"hostName", textOf(*machine, "hostName")},
                                  {"time", textOf(*machine, "time")}};
            }
            addDocument(parsed, cameras);
        }
        row["documents"] = read;
        if (read == 0) {
            Facts missing = Facts::object();
            missing["device"] = nullptr;
            missing["label"] = "";
            missing["verdict"] = "no-document";
            const std::string why = !host.note.empty() ? host.note
                                    : host.unreadable  ? "its folder could not be read"
                                    : host.documents.empty()
                                        ? "it gave no document"
                                        : "none of its documents could be read";
            missing["reason"] = {{"id", "fleet.no-document"}, {"sentence", why}};
            cameras.push_back(missing);
        }
        std::stable_sort(cameras.begin(), cameras.end(), [](const Facts& a, const Facts& b) {
            return rank(a["verdict"].get<std::string>()) < rank(b["verdict"].get<std::string>());
        });
        std::set<std::string> counted;
        for (const Facts& camera : cameras) {
            if (!camera.contains("reason") || !camera["reason"].is_object()) continue;
            const std::string id = camera["reason"]["id"].get<std::string>();
            // A host without a document is a row of its own, each with its own words.
            if (id == "fleet.no-document" || !counted.insert(id).second) continue;
            Facts& reason = reasons[id];
            if (reason.is_null()) {
                reason = {{"id", id},
                          {"sentence", camera["reason"]["sentence"]},
                          {"hosts", Facts::array()}};
            }
            reason["hosts"].push_back(host.name);
        }
        row["cameras"] = cameras;
        rows.push_back(row);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Facts& a, const Facts& b) {
        const int left = worstRank(a["cameras"]);
        const int right = worstRank(b["cameras"]);
        if (left != right) return left < right;
        return a["host"].get<std::string>() < b["host"].get<std::string>();
    });
    Facts findings = Facts::array();
    for (auto& [id, reason] : reasons) findings.push_back(reason);
    std::stable_sort(findings.begin(), findings.end(), [](const Facts& a, const Facts& b) {
        return a["hosts"].size() > b["hosts"].size();
    });
    Facts summary = Facts::object();
    summary["hosts"] = rows;
    summary["findings"] = findings;
    summary["rejected"] = rejected;
    return summary;
}
