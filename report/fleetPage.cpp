// Draws the fleet's summary as a table, every outside text escaped.
#include "report/fleetPage.h"

#include <cstdio>

#include "report/htmlText.h"

namespace {

// Nothing runs, nothing is fetched: the page's own style only.
const char* const pagePolicy =
    "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'";

// The row classes must match the words verdictClass returns. "not-tried" has no rule, so those
// rows keep the plain background. The style has to stay inside the page, since the policy above
// permits inline style and no fetched sheet.
const char* const pageStyle = R"(
body { font-family: sans-serif; margin: 1.5em; color: #222; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #bbb; padding: 0.3em 0.6em; text-align: left; vertical-align: top; }
th { background: #eee; }
tr.not-compatible td.verdict, tr.time-limit td.verdict, tr.no-camera td.verdict,
tr.bad-usage td.verdict, tr.no-document td.verdict { background: #f6d5d5; }
tr.mode-not-taken td.verdict { background: #f6ecd0; }
tr.compatible td.verdict { background: #d8efd8; }
.id { color: #666; font-family: monospace; }
)";

// fleetPage passes in the result of verdictClass, so the last return serves "not-tried" as well as
// anything unknown. A new verdict needs a line here, one in verdictClass and, if it is to be
// coloured, one in the style.
const char* verdictWords(const std::string& verdict) {
    if (verdict == "compatible") return "compatible";
    if (verdict == "not-compatible") return "not compatible";
    if (verdict == "mode-not-taken") return "compatible, not in the mode asked";
    if (verdict == "time-limit") return "stopped at the time limit";
    if (verdict == "no-camera") return "no camera";
    if (verdict == "bad-usage") return "not run: bad usage";
    if (verdict == "no-document") return "no document";
    return "not tried";
}

// A verdict as a class name: only the words of the summary, never outside text.
std::string verdictClass(const std::string& verdict) {
    // Returns its own literal instead of the argument, which is what lets fleetPage put the result
    // into a class attribute without escaping it.
    for (const char* known : {"compatible", "not-compatible", "mode-not-taken", "time-limit",
                              "no-camera", "bad-usage", "no-document", "not-tried"}) {
        if (verdict == known) return known;
    }
    return "not-tried";
}

// A missing key, a value that is not a string and an object of another type all give an empty
// string. The key is checked before it is read, because reading a missing key of a const object is
// not allowed. The text comes back raw, so the callers escape it on its way into the page.
std::string textOf(const Facts& object, const char* key) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_string()) return {};
    return object[key].get<std::string>();
}

// The pattern must be one of the code's own literals with exactly one floating-point conversion.
// Output longer than the buffer is cut, not overrun.
std::string figure(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Needs the "device" key to be present; a value that is not a number, such as null, marks a row
// without a camera and leaves the cell empty. Label and id are each optional and escaped
// separately, so only the markup added here stays active.
std::string cameraCell(const Facts& camera) {
    if (!camera["device"].is_number()) return "";
    std::string cell = "camera " + std::to_string(camera["device"].get<long long>());
    if (!textOf(camera, "label").empty()) cell += ": " + escapeText(textOf(camera, "label"));
    if (!textOf(camera, "byId").empty()) {
        cell += "<br><span class=\"id\">" + escapeText(textOf(camera, "byId")) + "</span>";
    }
    return cell;
}

// The mode and the measured pace are independent, and either may be missing. A 1280 by 720 MJPG
// mode at 30 fps, read at 14.96, gives "1280x720 MJPG at 30.0 fps, read at 15.0 fps".
std::string modeCell(const Facts& camera) {
    std::string cell;
    if (camera.contains("mode") && camera["mode"].is_object()) {
        const Facts& mode = camera["mode"];
        // The default 0LL also sets the type that is read, so a missing width or height shows as 0
        // and a present one is read as a 64-bit integer.
        cell = std::to_string(mode.value("width", 0LL)) + "x" +
               std::to_string(mode.value("height", 0LL));
        if (!textOf(mode, "fourcc").empty()) cell += " " + escapeText(textOf(mode, "fourcc"));
        // A rate of zero or none is left out instead of being shown as "at 0.0 fps".
        if (mode.value("fps", 0.0) > 0) cell += figure(" at %.1f fps", mode.value("fps", 0.0));
    }
    if (camera.contains("readFps") && camera["readFps"].is_number()) {
        cell += (cell.empty() ? "" : ", ") +
                figure("read at %.1f fps", camera["readFps"].get<double>());
    }
    return cell;
}

std::string reasonCell(const Facts& camera) {
    if (!camera.contains("reason") || !camera["reason"].is_object()) return "";
    const Facts& reason = camera["reason"];
    return escapeText(textOf(reason, "sentence")) + " <span class=\"id\">" +
           escapeText(textOf(reason, "id")) + "</span>";
}

}  // namespace

// Goes through the hosts twice: the counts stand above the table, so they must be known before the
// first row is written. The summary must hold "hosts", "findings" and "rejected", and each host
// its "cameras". Rows keep the summary's order, so the rows that need a look come first only if
// the summary already puts them there.
std::string fleetPage(const Facts& summary, const std::string& toolVersion) {
    const Facts& hosts = summary["hosts"];
    int cameras = 0;
    int failed = 0;
    for (const Facts& host : hosts) {
        for (const Facts& camera : host["cameras"]) {
            const std::string verdict = textOf(camera, "verdict");
            // Cameras and failures are counted separately: a host's "no-camera" row without a
            // device number adds nothing to the cameras but one to the rows that need a look.
            // "mode-not-taken" counts there too, although that camera is compatible.
            if (camera["device"].is_number()) ++cameras;
            if (verdict != "compatible" && verdict != "not-tried") ++failed;
        }
    }
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
        std::string(pagePolicy) +
        "\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>webcam-check: the fleet</title>\n<style>" +
        pageStyle + "</style>\n</head>\n<body>\n<h1>webcam-check: the fleet</h1>\n";
    html += "<p id=\"counts\">" + std::to_string(hosts.size()) + " hosts, " +
            std::to_string(cameras) + " cameras; " + std::to_string(failed) +
            " rows that need a look, first. Made by webcam-check " + escapeText(toolVersion) +
            "; the hosts' own texts are shown as text, and the page runs nothing.</p>\n";
    html +=
        "<table id=\"cameras\">\n<thead><tr><th>host</th><th>camera</th><th>verdict</th>"
        "<th>kind</th><th>mode and pace</th><th>reason</th></tr></thead>\n<tbody>\n";
    for (const Facts& host : hosts) {
        for (const Facts& camera : host["cameras"]) {
            // Reduced to a known word once, then used for both the class and the visible words, so
            // the colour and the text of a row cannot disagree.
            const std::string verdict = verdictClass(textOf(camera, "verdict"));
            html += "<tr class=\"" + verdict + "\"><td class=\"host\">" +
                    escapeText(textOf(host, "host")) + "</td><td class=\"camera\">" +
                    cameraCell(camera) + "</td><td class=\"verdict\">" + verdictWords(verdict) +
                    "</td><td class=\"kind\">" + escapeText(textOf(camera, "kind")) +
                    "</td><td class=\"mode\">" + modeCell(camera) + "</td><td class=\"reason\">" +
                    reasonCell(camera) + "</td></tr>\n";
        }
    }
    html += "</tbody>\n</table>\n";
    // This section and the next are written only when they have entries, so no heading stands
    // above an empty list.
    if (!summary["findings"].empty()) {
        html += "<h2>Across hosts</h2>\n<ul id=\"findings\">\n";
        for (const Facts& finding : summary["findings"]) {
            std::string names;
            for (const Facts& host : finding["hosts"]) {
                // Here the hosts are plain strings, and anything else makes get throw, unlike
                // textOf, which gives an empty text. Each name is escaped before it is joined.
                names += (names.empty() ? "" : ", ") + escapeText(host.get<std::string>());
            }
            const std::size_t count = finding["hosts"].size();
            html += "<li>" + std::to_string(count) + (count == 1 ? " host" : " hosts") + " (" +
                    names + "): " + escapeText(textOf(finding, "sentence")) +
                    " <span class=\"id\">" + escapeText(textOf(finding, "id")) + "</span></li>\n";
        }
        html += "</ul>\n";
    }
    if (!summary["rejected"].empty()) {
        html += "<h2>Documents left out</h2>\n<ul id=\"rejected\">\n";
        for (const Facts& rejected : summary["rejected"]) {
            html += "<li>" + escapeText(textOf(rejected, "host")) + ": " +
                    escapeText(textOf(rejected, "file")) + ": " +
                    escapeText(textOf(rejected, "why")) + "</li>\n";
        }
        html += "</ul>\n";
    }
    return html + "</body>\n</html>\n";
}
