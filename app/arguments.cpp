// Reads the command line with getopt_long and checks that the options go together.
#include "app/arguments.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <map>
#include <optional>

#include "app/durationText.h"
#include "app/modeText.h"
#include "report/version.h"

namespace {

enum Option {
    List = 1,
    Device,
    Controls,
    Json,
    NoPreview,
    Snapshot,
    Mode,
    Duration,
    Work,
    Python,
    Report,
    VerdictOnly,
    TimeLimit,
    Metrics,
    Fleet,
    Help,
    Version
};

const option options[] = {{"list", no_argument, nullptr, List},
                          {"device", required_argument, nullptr, Device},
                          {"controls", required_argument, nullptr, Controls},
                          {"json", no_argument, nullptr, Json},
                          {"no-preview", no_argument, nullptr, NoPreview},
                          {"snapshot", required_argument, nullptr, Snapshot},
                          {"mode", required_argument, nullptr, Mode},
                          {"duration", required_argument, nullptr, Duration},
                          {"work", required_argument, nullptr, Work},
                          {"python", required_argument, nullptr, Python},
                          {"report", required_argument, nullptr, Report},
                          {"verdict-only", no_argument, nullptr, VerdictOnly},
                          {"time-limit", required_argument, nullptr, TimeLimit},
                          {"metrics", required_argument, nullptr, Metrics},
                          {"fleet", required_argument, nullptr, Fleet},
                          {"help", no_argument, nullptr, Help},
                          {"version", no_argument, nullptr, Version},
                          {nullptr, 0, nullptr, 0}};

std::string optionName(int option) {
    for (const struct option* o = options; o->name != nullptr; ++o) {
        if (o->val == option) return std::string("--") + o->name;
    }
    return "?";
}

bool takesValue(int option) {
    for (const struct option* o = options; o->name != nullptr; ++o) {
        if (o->val == option) return o->has_arg != no_argument;
    }
    return false;
}

Arguments only(Command command) {
    Arguments arguments;
    arguments.command = command;
    return arguments;
}

Arguments badUsage(std::string why) {
    Arguments bad = only(Command::BadUsage);
    bad.error = std::move(why);
    return bad;
}

// A device number: decimal digits and nothing else. One too large for any list reads as the
// largest number, which no list reaches.
bool readDeviceNumber(const std::string& text, int* device) {
    if (text.empty() || !std::all_of(text.begin(), text.end(),
                                     [](unsigned char c) { return std::isdigit(c) != 0; })) {
        return false;
    }
    const std::size_t digits = text.size() - std::min(text.find_first_not_of('0'), text.size());
    *device = digits > 9 ? INT_MAX : std::stoi(text);
    return true;
}

// A camera named by a path rather than a number (a /dev/v4l/by-id/ link, a DirectShow device
// path), resolved once the devices are looked for.
bool namesCameraByPath(const std::string& text) {
    return text.find('/') != std::string::npos || text.find('\\') != std::string::npos;
}

// The cameras of --device: one number, or several with commas between them, none twice.
// Says what is wrong when they are not.
std::optional<std::string> readDeviceList(const std::string& text, Arguments* parsed) {
    parsed->devices.clear();
    parsed->deviceTexts.clear();
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const std::string item = text.substr(from, comma - from);
        int device = -1;
        if (!readDeviceNumber(item, &device) && !namesCameraByPath(item)) {
            if (comma == text.size() && from == 0) return "'" + text + "' is not a device number";
            return "'" + text + "' is not a list of device numbers, as 0,2";
        }
        const bool twice =
            device >= 0 ? std::find(parsed->devices.begin(), parsed->devices.end(), device) !=
                              parsed->devices.end()
                        : std::find(parsed->deviceTexts.begin(), parsed->deviceTexts.end(), item) !=
                              parsed->deviceTexts.end();
        if (twice) return "camera " + item + " is given twice in '" + text + "'";
        parsed->devices.push_back(device);
        parsed->deviceTexts.push_back(item);
        if (comma == text.size()) break;
        from = comma + 1;
    }
    parsed->device = parsed->devices.front();
    parsed->deviceText = parsed->deviceTexts.front();
    return std::nullopt;
}

// The option getopt_long stopped at, as the user wrote it.
std::string offending(const std::vector<char*>& argv, int next) {
    const int at = std::clamp(next - 1, 1, static_cast<int>(argv.size()) - 2);
    std::string text = argv[static_cast<std::size_t>(at)];
    return text.substr(0, text.find('='));
}

// Whether the line asks for JSON, whatever else is wrong with it: a script that did gets a
// document for bad usage too.
bool asksForJson(const std::vector<std::string>& args) {
    for (std::size_t k = 1; k < args.size() && args[k] != "--"; ++k) {
        if (args[k] == "--json") return true;
    }
    return false;
}

Arguments parseOptions(const std::vector<std::string>& args) {
    Arguments parsed;
    if (args.size() <= 1) return parsed;
    std::vector<std::string> copies = args;  // getopt_long reorders what it is given
    std::vector<char*> argv;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(args.size());

    std::map<int, int> given;
    opterr = 0;  // its messages are ours to word
    optind = 0;  // starts afresh on every call
    int option = 0;
    while ((option = getopt_long(argc, argv.data(), "+:", options, nullptr)) != -1) {
        // glibc answers '?' for a value given to a flag, mingw-w64 ':', as for a value missing.
        const bool ours = optopt > 0 && optopt < 0x20;
        if ((option == '?' || option == ':') && ours && !takesValue(optopt)) {
            return badUsage("option '" + optionName(optopt) + "' takes no value");
        }
        if (option == ':') {
            const char* const needs =
                optopt == Snapshot || optopt == Report || optopt == Metrics ? "a file name"
                : optopt == Python || optopt == Fleet                       ? "a path"
                : optopt == Mode                            ? "a mode, as 1280x720@30:MJPG"
                : optopt == Duration || optopt == TimeLimit ? "a duration, as 10m"
                : optopt == Work                            ? "a time a frame, as 150ms"
                                                            : "a device number";
            return badUsage("option '" + optionName(optopt) + "' needs " + needs);
        }
        if (option == '?') {
            if (optopt != 0 && !ours) {
                return badUsage("unknown option '-" + std::string(1, char(optopt)) + "'");
            }
            return badUsage("unknown option '" + offending(argv, optind) + "'");
        }
        if (++given[option] > 1)
            return badUsage("option '" + optionName(option) + "' is given twice");
        switch (option) {
            case List:
                parsed.command = Command::List;
                break;
            case Controls:
                parsed.deviceText = optarg;
                if (!readDeviceNumber(parsed.deviceText, &parsed.device) &&
                    !namesCameraByPath(parsed.deviceText)) {
                    return badUsage("'" + parsed.deviceText + "' is not a device number");
                }
                parsed.devices = {parsed.device};
                parsed.deviceTexts = {parsed.deviceText};
                break;
            case Device:
                if (std::optional<std::string> why = readDeviceList(optarg, &parsed)) {
                    return badUsage(*why);
                }
                break;
            case Json:
                parsed.json = true;
                break;
            case NoPreview:
                parsed.preview = false;
                break;
            case Snapshot:
                parsed.snapshot = optarg;
                if (parsed.snapshot.empty())
                    return badUsage("option '--snapshot' needs a file name");
                break;
            case Mode: {
                const std::optional<std::vector<CameraMode>> modes = parseModes(optarg);
                if (!modes) {
                    return badUsage("'" + std::string(optarg) +
                                    "' is not a mode: write WIDTHxHEIGHT[@FPS][:FOURCC], as "
                                    "1280x720@30:MJPG");
                }
                parsed.modes = *modes;
                break;
            }
            case Python:
                parsed.python = optarg;
                if (parsed.python.empty()) return badUsage("option '--python' needs a path");
                break;
            case Report:
                parsed.report = optarg;
                if (parsed.report.empty()) return badUsage("option '--report' needs a file name");
                break;
            case VerdictOnly:
                parsed.verdictOnly = true;
                break;
            case Metrics:
                parsed.metrics = optarg;
                if (parsed.metrics.empty()) return badUsage("option '--metrics' needs a file name");
                break;
            case Fleet:
                parsed.fleet = optarg;
                if (parsed.fleet.empty()) return badUsage("option '--fleet' needs a path");
                break;
            case Duration:
            case TimeLimit: {
                const std::string text = optarg;
                const std::optional<double> seconds = parseDuration(text);
                const bool limit = option == TimeLimit;
                if (!seconds) {
                    return badUsage("'" + text + "' is not a " +
                                    (limit ? "time limit" : "duration") +
                                    ": write a number of seconds, or one with s, m or h after "
                                    "it, from 5s to 24h, as " +
                                    (limit ? "60s" : "10m"));
                }
                (limit ? parsed.timeLimitSeconds : parsed.durationSeconds) = *seconds;
                break;
            }
            case Work: {
                const std::string text = optarg;
                const std::optional<double> seconds = parseWork(text);
                const std::optional<double> read = parseWorkText(text);
                if (!seconds && read) {
                    // A time understood but out of range is said so, with a bare number's unit.
                    const bool beyond = *read > longestWorkSeconds;
                    const bool bare = !text.empty() && text.back() != 's';
                    return badUsage("'" + text + "' is " + (beyond ? "beyond" : "below") +
                                    " what --work reads, from 1ms to 10s" +
                                    (beyond && bare ? " (a bare number is seconds: " + text +
                                                          "ms is milliseconds)"
                                                    : ""));
                }
                if (!seconds) {
                    return badUsage("'" + text +
                                    "' is not a time a frame: write a number of milliseconds "
                                    "with ms after it, or of seconds with s, from 1ms to 10s, "
                                    "as 150ms");
                }
                parsed.workSeconds = *seconds;
                break;
            }
        }
    }
    if (optind < argc) return badUsage("unexpected argument '" + args[optind] + "'");

    // Help and version win over everything else, as in GNU tools.
    if (given.count(Help) != 0) return only(Command::Help);
    if (given.count(Version) != 0) return only(Command::Version);
    const int commands = static_cast<int>(given.count(List) + given.count(Device) +
                                          given.count(Controls) + given.count(Fleet));
    if (commands > 1) {
        return badUsage(
            "options '--list', '--device', '--controls' and '--fleet' cannot be used together");
    }
    if (given.count(Device) != 0) parsed.command = Command::Trial;
    if (given.count(Controls) != 0) parsed.command = Command::Controls;
    if (given.count(Fleet) != 0) {
        parsed.command = Command::Fleet;
        for (int other :
             {NoPreview, Snapshot, Mode, Duration, Work, Python, VerdictOnly, TimeLimit, Metrics}) {
            if (given.count(other) != 0) {
                return badUsage("option '" + optionName(other) + "' cannot be used with '--fleet'");
            }
        }
        if (given.count(Json) == 0 && given.count(Report) == 0) {
            return badUsage("option '--fleet' needs '--report FILE' or '--json'");
        }
        return parsed;
    }
    if (parsed.command != Command::Trial) {
        for (int needsDevice :
             {NoPreview, Snapshot, Mode, Duration, Work, Python, VerdictOnly, TimeLimit, Metrics}) {
            if (given.count(needsDevice) != 0) {
                return badUsage("option '" + optionName(needsDevice) + "' needs '--device N'");
            }
        }
    }
    if (given.count(Report) != 0 && parsed.command != Command::Trial &&
        parsed.command != Command::Controls) {
        return badUsage("option '--report' needs '--device N' or '--controls N'");
    }
    if (parsed.command == Command::Dialogue) {
        return badUsage(
            "option '--json' needs '--list', '--device N', '--controls N' or '--fleet PATH'");
    }
    const std::size_t cameras = parsed.devices.size();
    if (parsed.modes.size() > 1 && parsed.modes.size() != cameras) {
        return badUsage("option '--mode' gives " + std::to_string(parsed.modes.size()) +
                        " modes for " + std::to_string(cameras) +
                        (cameras == 1 ? " camera" : " cameras"));
    }
    if (cameras > 1 && !parsed.snapshot.empty()) {
        return badUsage("option '--snapshot' takes one camera, not " + std::to_string(cameras));
    }
    if (cameras > 1 && !parsed.python.empty()) {
        return badUsage("option '--python' takes one camera, not " + std::to_string(cameras));
    }
    if (cameras > 1 && parsed.workSeconds > 0) {
        return badUsage("option '--work' takes one camera, not " + std::to_string(cameras));
    }
    return parsed;
}

}  // namespace

Arguments parseArguments(const std::vector<std::string>& args) {
    Arguments parsed = parseOptions(args);
    if (parsed.command == Command::BadUsage) parsed.json = asksForJson(args);
    return parsed;
}

std::string helpText() {
    return "Usage: webcam-check [OPTION]...\n"
           "Tells whether OpenCV can read this machine's webcam. Without options it lists the\n"
           "video input devices, asks which one to try, reads 60 frames from it while showing\n"
           "them in a window titled \"Preview\", and gives its verdict.\n"
           "\n"
           "  --list           write the devices, one per line as the dialogue lists them\n"
           "  --device N       try camera N (a number from the list) without asking; N may\n"
           "                     be a path that leads to its node, as a /dev/v4l/by-id/ link\n"
           "  --device A,B...  read cameras A, B... together, 60 frames each, and say of\n"
           "                     each whether it kept up; exit 0 only when all did\n"
           "  --no-preview     with --device: read the frames without the preview window\n"
           "  --snapshot FILE  with --device: write the last frame read to FILE, as JPEG when\n"
           "                     FILE ends in .jpg or .jpeg, otherwise as PNG\n"
           "  --mode WxH[@FPS][:FOURCC]\n"
           "                   with --device: ask the camera for this mode before the first\n"
           "                     read, as 1280x720@30:MJPG, and say whether it delivered it;\n"
           "                     with several cameras one mode for all, or one each, with\n"
           "                     commas between them\n"
           "  --duration TIME  with --device: after the verdict, read on for TIME (as 90s, 10m,\n"
           "                     2h; a bare number is seconds; from 5s to 24h) as a program's\n"
           "                     main loop would, and tell every stall, every time the\n"
           "                     camera went away and came back, and frames that fell\n"
           "                     behind\n"
           "  --work TIME      with --device: after the verdict, read the camera as a program\n"
           "                     that works TIME on each frame would (as 150ms or 0.4s; a\n"
           "                     bare number is seconds; from 1ms to 10s), tell how old\n"
           "                     its frames are, and prove each way of getting fresher\n"
           "                     ones on the camera (up to 20 s)\n"
           "  --python PATH    with --device: ask the Python interpreter PATH too (a venv's,\n"
           "                     conda's) which cv2 it imports and what it reads of the\n"
           "                     camera, besides the python3 and python a program would run\n"
           "  --report FILE    with --device or --controls: write what was found to FILE as\n"
           "                     one HTML page, with the picture and the frame timing\n"
           "                     drawn, that opens in any browser and runs nothing\n"
           "  --verdict-only   with --device: give the verdict and its reason and stop there:\n"
           "                     nothing read after it, no Pythons, unless their own\n"
           "                     options ask\n"
           "  --time-limit TIME\n"
           "                   with --device: end the whole run after TIME (as 60s, 2m; from\n"
           "                     5s to 24h) with what it has, and exit with 6\n"
           "  --metrics FILE   with --device: write the outcome to FILE for Prometheus' node\n"
           "                     exporter (its textfile collector), whole or not at all\n"
           "  --fleet PATH     read the JSON documents under PATH (a folder a host) and write\n"
           "                     what they say together: the page to --report's FILE, one\n"
           "                     document with --json\n"
           "  --controls N     list camera N's settings as a program reaches them through\n"
           "                     OpenCV, prove each by setting it, and put it back\n"
           "  --json           with --list, --device, --controls or --fleet: write one JSON\n"
           "                     document to standard output, and nothing else there\n"
           "  --help           display this help and exit\n"
           "  --version        output version information and exit\n"
           "\n"
           "Why a camera failed and what was read go to standard error.\n"
           "\n"
           "Exit status:\n"
           " 0  the camera delivered 60 frames (--device; with several, each one did), its\n"
           "      settings were read (--controls), or the list was written\n"
           " 1  the camera (or one of several) could not be opened, or did not deliver 60\n"
           "      frames, or no device was found at all\n"
           " 2  bad usage: an unknown option, a mode or a duration not understood, or a\n"
           "      device number beyond the list\n"
           " 3  the camera delivered 60 frames (or its settings were read), but the\n"
           "      snapshot or the report could not be written\n"
           " 4  the camera (each of several) delivered 60 frames, but one not in the mode\n"
           "      asked with --mode\n"
           " 5  the camera (each of several) delivered 60 frames, but during --duration it\n"
           "      stalled, went away or fell behind\n"
           " 6  --time-limit passed before the run ended: what it had is written\n"
           " 130, 143  --duration was ended by Ctrl+C or SIGTERM, after its summary so far\n"
           "Started without options, the tool waits for Enter at the end and exits with 0.\n";
}

std::string versionText() {
    return std::string("webcam-check ") + toolVersion +
           "\n"
           "License: Apache License, Version 2.0.\n";
}
