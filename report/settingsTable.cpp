// A camera's settings as rows a person reads, and as the report's "controls".
#include "report/settingsTable.h"

#include <map>

#include "capture/cameraPlatform.h"
#include "capture/modeRead.h"
#include "diagnosis/diagnostic.h"
#include "diagnosis/words/controlSentences.h"
#include "report/jsonReport.h"

namespace {

// The proof of each setting, by its name.
std::map<std::string, const Finding*> proofsByName(const CameraSettings& settings) {
    // The map points into settings.findings and copies nothing, so it may be used only while
    // `settings` lives and its findings stay unchanged.
    std::map<std::string, const Finding*> proofs;
    for (const Finding& finding : settings.findings) {
        // A setting proven twice (exposure's time, while automatic and while manual) shows
        // its last proof.
        if (finding.id == "controls.proof") proofs[finding.facts.value("control", "")] = &finding;
    }
    return proofs;
}

// The order of the tests matters: types without a useful range are answered first, then a menu by
// its number of entries, and only then the range. A minimum of 0, a maximum of 255 and a step of 5
// read "0 to 255 by 5"; a step of 1 or less isn't mentioned.
std::string valuesText(const CameraControl& control) {
    if (control.type == "boolean") return "0 or 1";
    if (control.type == "button") return "button";
    if (control.type == "other") return "-";
    if (!control.menu.empty()) return "menu of " + std::to_string(control.menu.size());
    std::string values = std::to_string(control.minimum) + " to " + std::to_string(control.maximum);
    if (control.step > 1) values += " by " + std::to_string(control.step);
    return values;
}

// A dash marks a setting whose value isn't known, which keeps it apart from a value of 0.
std::string nowText(const CameraControl& control) {
    return control.value ? std::to_string(*control.value) : "-";
}

// The first reason that applies wins. Read only comes before all else, then a setting no OpenCV
// property reaches, which shows the text in `outside`, then one that moves parts. A proof is
// looked up only after these three.
std::string lastColumn(const CameraControl& control,
                       const std::map<std::string, const Finding*>& proofs) {
    if (control.readOnly) return "read only";
    if (control.property < 0) return printableText(control.outside);
    if (control.movesParts) return "not tried: it moves parts";
    const auto proof = proofs.find(control.name);
    if (proof != proofs.end()) return controlSentences::proofInBrief(proof->second->facts);
    // "not proven" is for a setting that could have been proven but has no proof here; "not tried"
    // is for one that `provable` rules out.
    return provable(control) ? "not proven" : "not tried";
}

}  // namespace

// rows[0] is the header and has no notes, so notes[i] belongs to rows[i + 1]. Code that walks both
// lists must keep this shift of one.
SettingsTable settingsTable(const CameraSettings& settings) {
    const std::map<std::string, const Finding*> proofs = proofsByName(settings);
    SettingsTable table;
    table.rows = {
        {"setting", "OpenCV property", "values", "default", "now", "proof, or how to set it"}};
    for (const CameraControl& control : settings.controls) {
        table.rows.push_back(
            {printableText(control.name),
             control.property >= 0 ? "CAP_PROP_" + propertyName(control.property) : "-",
             valuesText(control),
             control.type == "other" || control.type == "button"
                 ? "-"
                 : std::to_string(control.defaultValue),
             nowText(control), lastColumn(control, proofs)});
        // Collects what is too long for a cell. A menu with 1 named "a" and 3 named "b" gives
        // "entries: 1 a, 3 b".
        std::vector<std::string> note;
        if (!control.menu.empty()) {
            std::string entries;
            for (const MenuEntry& entry : control.menu) {
                entries += (entries.empty() ? "" : ", ") + std::to_string(entry.value) + " " +
                           printableText(entry.name);
            }
            note.push_back("entries: " + entries);
        }
        if (!control.unit.empty()) note.push_back("in " + control.unit);
        if (!control.needs.empty()) note.push_back("first: " + printableText(control.needs));
        // Added even when empty: skipping it would shift the notes of every later setting onto the
        // wrong row.
        table.notes.push_back(note);
    }
    return table;
}

// Names and other outside text go in as they are, unlike in settingsTable; jsonText makes them
// printable when the document is written out.
Facts settingsReport(int deviceIndex, const CameraSettings& settings) {
    const std::map<std::string, const Finding*> proofs = proofsByName(settings);
    Facts report = Facts::object();
    report["device"] = deviceIndex;
    report["backend"] = backendNameOf(cameraApi());
    report["opened"] = settings.opened;
    report["finished"] = settings.finished;
    report["settings"] = Facts::array();
    for (const CameraControl& control : settings.controls) {
        Facts entry = Facts::object();
        entry["name"] = control.name;
        entry["type"] = control.type;
        entry["minimum"] = control.minimum;
        entry["maximum"] = control.maximum;
        entry["step"] = control.step;
        entry["default"] = control.defaultValue;
        // An unknown value is null, so the key is there for every setting.
        entry["value"] = control.value ? Facts(*control.value) : Facts();
        entry["menu"] = Facts::array();
        for (const MenuEntry& item : control.menu) {
            entry["menu"].push_back({{"value", item.value}, {"name", item.name}});
        }
        entry["unit"] = control.unit;
        entry["readOnly"] = control.readOnly;
        entry["inactive"] = control.inactive;
        // Null when no OpenCV property reaches the setting, where the table shows a dash.
        entry["property"] =
            control.property >= 0 ? Facts("CAP_PROP_" + propertyName(control.property)) : Facts();
        entry["outside"] = control.outside;
        entry["needs"] = control.needs;
        entry["movesParts"] = control.movesParts;
        const auto proof = proofs.find(control.name);
        // The facts of the setting's last proof, or null without one. Unlike the table's last
        // column, this doesn't depend on whether the setting is read only or moves parts.
        entry["proof"] = proof != proofs.end() ? proof->second->facts : Facts();
        report["settings"].push_back(entry);
    }
    report["findings"] = Facts::array();
    // Every finding goes in, in order, so an earlier proof that a later one replaced in the map is
    // still in the report.
    for (const Finding& finding : settings.findings) {
        report["findings"].push_back(findingReport(finding));
    }
    return report;
}
