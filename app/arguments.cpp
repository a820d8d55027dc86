// Reads the command line with getopt_long and checks that the options go together.
#include "app/arguments.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>
#include <set>

#include "app/durationText.h"
#include "app/modeText.h"
#include "diagnosis/trialLength.h"
#include "report/exitStatus.h"
#include "report/version.h"

namespace {

// What an option goes with.
enum class GoesWith {
    Itself,            // a command of its own (--list, --device, --controls, --fleet)
    Anything,          // --help, --version
    Device,            // only a trial (--device), never --fleet
    DeviceOrControls,  // a trial or the settings (--report), or the fleet
    AnyCommand,        // any command (--json)
};

// Reads an option's value into `parsed`; says what is wrong with it when it is not one.
using ValueReader = std::optional<std::string> (*)(const std::string& value, Arguments& parsed);

// One option, declared once: its name, its value and what a missing one is, what it goes with,
// whether it takes one camera only, how its value is read, and its help.
struct OptionSpec {
    const char* name;
    const char* value;    // as the help names it ("FILE"); nullptr: the option takes none
    const char* missing;  // what the error for a missing or empty value asks for
    GoesWith goesWith;
    bool oneCamera;
    ValueReader read;                        // what reads its value, or sets it
    std::string Arguments::*text = nullptr;  // where a value kept as given (a path) goes

    // Its help: each usage with its text, whose further lines the help indents.
    std::vector<std::pair<const char*, std::string>> help;
};

std::optional<std::string> readDeviceOption(const std::string& value, Arguments& parsed);
std::optional<std::string> readControlsOption(const std::string& value, Arguments& parsed);
std::optional<std::string> readModeOption(const std::string& value, Arguments& parsed);
std::optional<std::string> readDurationOption(const std::string& value, Arguments& parsed);
std::optional<std::string> readTimeLimitOption(const std::string& value, Arguments& parsed);
std::optional<std::string> readWorkOption(const std::string& value, Arguments& parsed);

template <bool Arguments::*into, bool to>
std::optional<std::string> flag(const std::string&, Arguments& parsed) {
    parsed.*into = to;
    return std::nullopt;
}

std::optional<std::string> nothing(const std::string&, Arguments&) { return std::nullopt; }

// Every option, in the order the help gives them.
// clang-format off
const std::vector<OptionSpec> optionTable = {
    {"list", nullptr, nullptr, GoesWith::Itself, false, nothing, nullptr,
     {{"--list", "write the devices, one per line as the dialogue lists them"}}},
    {"device", "N", "a device number", GoesWith::Itself, false, readDeviceOption, nullptr,
     {{"--device N",
       "try camera N (a number from the list) without asking; N may\n"
       "be a path that leads to its node, as a /dev/v4l/by-id/ link"},
      {"--device A,B...",
       "read cameras A, B... together, " + std::to_string(trialLength) + " frames each, and say of\n"
       "each whether it kept up; exit " + std::to_string(Compatible) + " only when all did"}}},
    {"no-preview", nullptr, nullptr, GoesWith::Device, false, flag<&Arguments::preview, false>, nullptr,
     {{"--no-preview", "with --device: read the frames without the preview window"}}},
    {"snapshot", "FILE", "a file name", GoesWith::Device, true, nothing, &Arguments::snapshot,
     {{"--snapshot FILE",
       "with --device: write the last frame read to FILE, as JPEG when\n"
       "FILE ends in .jpg or .jpeg, otherwise as PNG"}}},
    {"mode", "WxH[@FPS][:FOURCC]", "a mode, as 1280x720@30:MJPG", GoesWith::Device, false, readModeOption, nullptr,
     {{"--mode WxH[@FPS][:FOURCC]",
       "with --device: ask the camera for this mode before the first\n"
       "read, as 1280x720@30:MJPG, and say whether it delivered it;\n"
       "with several cameras one mode for all, or one each, with\n"
       "commas between them"}}},
    {"duration", "TIME", "a duration, as 10m", GoesWith::Device, false, readDurationOption, nullptr,
     {{"--duration TIME",
       "with --device: after the verdict, read on for TIME (as 90s, 10m,\n"
       "2h; a bare number is seconds; from 5s to 24h) as a program's\n"
       "main loop would, and tell every stall, every time the\n"
       "camera went away and came back, and frames that fell\n"
       "behind"}}},
    {"work", "TIME", "a time a frame, as 150ms", GoesWith::Device, true, readWorkOption, nullptr,
     {{"--work TIME",
       "with --device: after the verdict, read the camera as a program\n"
       "that works TIME on each frame would (as 150ms or 0.4s; a\n"
       "bare number is seconds; from 1ms to 10s), tell how old\n"
       "its frames are, and prove each way of getting fresher\n"
       "ones on the camera (up to 20 s)"}}},
    {"python", "PATH", "a path", GoesWith::Device, true, nothing, &Arguments::python,
     {{"--python PATH",
       "with --device: ask the Python interpreter PATH too (a venv's,\n"
       "conda's) which cv2 it imports and what it reads of the\n"
       "camera, besides the python3 and python a program would run"}}},
    {"report", "FILE", "a file name", GoesWith::DeviceOrControls, false, nothing, &Arguments::report,
     {{"--report FILE",
       "with --device or --controls: write what was found to FILE as\n"
       "one HTML page, with the picture and the frame timing\n"
       "drawn, that opens in any browser and runs nothing"}}},
    {"verdict-only", nullptr, nullptr, GoesWith::Device, false, flag<&Arguments::verdictOnly, true>, nullptr,
     {{"--verdict-only",
       "with --device: give the verdict and its reason and stop there:\n"
       "nothing read after it, no Pythons, unless their own\n"
       "options ask"}}},
    {"time-limit", "TIME", "a duration, as 10m", GoesWith::Device, false, readTimeLimitOption, nullptr,
     {{"--time-limit TIME",
       "with --device: end the whole run after TIME (as 60s, 2m; from\n"
       "5s to 24h) with what it has, and exit with 6"}}},
    {"metrics", "FILE", "a file name", GoesWith::Device, false, nothing, &Arguments::metrics,
     {{"--metrics FILE",
       "with --device: write the outcome to FILE for Prometheus' node\n"
       "exporter (its textfile collector), whole or not at all"}}},
    {"fleet", "PATH", "a path", GoesWith::Itself, false, nothing, &Arguments::fleet,
     {{"--fleet PATH",
       "read the JSON documents under PATH (a folder a host) and write\n"
       "what they say together: the page to --report's FILE, one\n"
       "document with --json"}}},
    {"controls", "N", "a device number", GoesWith::Itself, false, readControlsOption, nullptr,
     {{"--controls N",
       "list camera N's settings as a program reaches them through\n"
       "OpenCV, prove each by setting it, and put it back"}}},
    {"json", nullptr, nullptr, GoesWith::AnyCommand, false, flag<&Arguments::json, true>, nullptr,
     {{"--json",
       "with --list, --device, --controls or --fleet: write one JSON\n"
       "document to standard output, and nothing else there"}}},
    {"help", nullptr, nullptr, GoesWith::Anything, false, nothing, nullptr,
     {{"--help", "display this help and exit"}}},
    {"version", nullptr, nullptr, GoesWith::Anything, false, nothing, nullptr,
     {{"--version", "output version information and exit"}}},
};
// clang-format on

const std::vector<OptionSpec>& optionSpecs() { return optionTable; }

// getopt_long's table, made from the options' declarations: each option's value is its place.
const std::vector<option>& getoptTable() {
    static const std::vector<option> table = [] {
        std::vector<option> made;
        int place = 1;  // 0 would read as a flag's address
        for (const OptionSpec& spec : optionSpecs()) {
            made.push_back(
                {spec.name, spec.value ? required_argument : no_argument, nullptr, place++});
        }
        made.push_back({nullptr, 0, nullptr, 0});
        return made;
    }();
    return table;
}

const OptionSpec* specOf(int place) {
    const std::vector<OptionSpec>& specs = optionSpecs();
    if (place < 1 || place > static_cast<int>(specs.size())) return nullptr;
    return &specs[static_cast<std::size_t>(place - 1)];
}

std::string optionName(const OptionSpec& spec) { return std::string("--") + spec.name; }

// Every other field keeps its default, so nothing read earlier from the line stays in a help,
// version or bad usage result.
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
    // An empty text needs its own test, since all_of is true for an empty range. The lambda takes
    // unsigned char because isdigit is undefined for negative values. Signs and spaces fail here,
    // so stoi below sees digits alone.
    if (text.empty() || !std::all_of(text.begin(), text.end(),
                                     [](unsigned char c) { return std::isdigit(c) != 0; })) {
        return false;
    }
    // Counts the digits after leading zeros: "007" has 1, and "000" has 0, because npos is cut
    // down to the size. Up to 9 digits fit an int, as 999999999 is below INT_MAX, so stoi cannot
    // throw out_of_range; from 10 digits on it is not called.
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
    // getopt_long has already stepped past the word it refused, hence next - 1. The bounds keep
    // the index off the program's name and off the null pointer at the end: with one argument argv
    // holds 3 pointers and both bounds are 1. The caller must therefore pass at least one
    // argument.
    const int at = std::clamp(next - 1, 1, static_cast<int>(argv.size()) - 2);
    std::string text = argv[static_cast<std::size_t>(at)];
    // Drops a value written with the option, so "--colour=red" is reported as "--colour".
    return text.substr(0, text.find('='));
}

// Whether the line asks for JSON, whatever else is wrong with it: a script that did gets a
// document for bad usage too.
bool asksForJson(const std::vector<std::string>& args) {
    // Skips the program's name and stops at "--", after which words are no longer options. This
    // looks at the raw words because the parse may have stopped before it reached --json.
    for (std::size_t k = 1; k < args.size() && args[k] != "--"; ++k) {
        if (args[k] == "--json") return true;
    }
    return false;
}

std::optional<std::string> readDeviceOption(const std::string& value, Arguments& parsed) {
    return readDeviceList(value, &parsed);
}

std::optional<std::string> readControlsOption(const std::string& value, Arguments& parsed) {
    parsed.deviceText = value;
    if (!readDeviceNumber(parsed.deviceText, &parsed.device) &&
        !namesCameraByPath(parsed.deviceText)) {
        return "'" + parsed.deviceText + "' is not a device number";
    }
    parsed.devices = {parsed.device};
    parsed.deviceTexts = {parsed.deviceText};
    return std::nullopt;
}

std::optional<std::string> readModeOption(const std::string& value, Arguments& parsed) {
    const std::optional<std::vector<CameraMode>> modes = parseModes(value);
    if (!modes) {
        return "'" + value +
               "' is not a mode: write WIDTHxHEIGHT[@FPS][:FOURCC], as 1280x720@30:MJPG";
    }
    parsed.modes = *modes;
    return std::nullopt;
}

std::optional<std::string> readTime(const std::string& value, const char* what, const char* example,
                                    double* into) {
    const std::optional<double> seconds = parseDuration(value);
    if (!seconds) {
        return "'" + value + "' is not a " + what +
               ": write a number of seconds, or one with s, m or h after it, from 5s to 24h, as " +
               example;
    }
    *into = *seconds;
    return std::nullopt;
}

std::optional<std::string> readDurationOption(const std::string& value, Arguments& parsed) {
    return readTime(value, "duration", "10m", &parsed.durationSeconds);
}

std::optional<std::string> readTimeLimitOption(const std::string& value, Arguments& parsed) {
    return readTime(value, "time limit", "60s", &parsed.timeLimitSeconds);
}

std::optional<std::string> readWorkOption(const std::string& value, Arguments& parsed) {
    const std::optional<double> seconds = parseWork(value);
    const std::optional<double> read = parseWorkText(value);
    if (!seconds && read) {
        // A time understood but out of range is said so, with a bare number's unit.
        const bool beyond = *read > longestWorkSeconds;
        const bool bare = value.back() != 's';
        return "'" + value + "' is " + (beyond ? "beyond" : "below") +
               " what --work reads, from 1ms to 10s" +
               (beyond && bare ? " (a bare number is seconds: " + value + "ms is milliseconds)"
                               : "");
    }
    if (!seconds) {
        return "'" + value +
               "' is not a time a frame: write a number of milliseconds with ms after it, or of "
               "seconds with s, from 1ms to 10s, as 150ms";
    }
    parsed.workSeconds = *seconds;
    return std::nullopt;
}

// Why getopt_long stopped at an option it could not take.
std::string refused(int option, const std::vector<char*>& argv) {
    // glibc answers '?' for a value given to a flag, mingw-w64 ':', as for a value missing.
    const OptionSpec* spec = optopt > 0 ? specOf(optopt) : nullptr;
    if (spec != nullptr && spec->value == nullptr) {
        return "option '" + optionName(*spec) + "' takes no value";
    }
    if (option == ':' && spec != nullptr) {
        return "option '" + optionName(*spec) + "' needs " + spec->missing;
    }
    if (optopt != 0 && spec == nullptr) {
        return "unknown option '-" + std::string(1, char(optopt)) + "'";
    }
    return "unknown option '" + offending(argv, optind) + "'";
}

// Whether the options given go together, and with the command they name; why not when not.
std::optional<std::string> checkTogether(const std::set<std::string>& given, Arguments& parsed) {
    const auto named = [&](const char* name) { return given.count(name) != 0; };
    const int commands =
        static_cast<int>(named("list") + named("device") + named("controls") + named("fleet"));
    if (commands > 1) {
        return std::string(
            "options '--list', '--device', '--controls' and '--fleet' cannot be used together");
    }
    if (named("list")) parsed.command = Command::List;
    if (named("device")) parsed.command = Command::Trial;
    if (named("controls")) parsed.command = Command::Controls;
    if (named("fleet")) parsed.command = Command::Fleet;
    for (const OptionSpec& spec : optionSpecs()) {
        if (!named(spec.name) || spec.goesWith != GoesWith::Device) continue;
        if (parsed.command == Command::Fleet) {
            return "option '" + optionName(spec) + "' cannot be used with '--fleet'";
        }
        if (parsed.command != Command::Trial) {
            return "option '" + optionName(spec) + "' needs '--device N'";
        }
    }
    if (parsed.command == Command::Fleet) {
        if (!named("json") && !named("report")) {
            return std::string("option '--fleet' needs '--report FILE' or '--json'");
        }
        return std::nullopt;
    }
    if (named("report") && parsed.command != Command::Trial &&
        parsed.command != Command::Controls) {
        return std::string("option '--report' needs '--device N' or '--controls N'");
    }
    if (parsed.command == Command::Dialogue) {
        return std::string(
            "option '--json' needs '--list', '--device N', '--controls N' or '--fleet PATH'");
    }
    const std::size_t cameras = parsed.devices.size();
    if (parsed.modes.size() > 1 && parsed.modes.size() != cameras) {
        return "option '--mode' gives " + std::to_string(parsed.modes.size()) + " modes for " +
               std::to_string(cameras) + (cameras == 1 ? " camera" : " cameras");
    }
    for (const OptionSpec& spec : optionSpecs()) {
        if (named(spec.name) && spec.oneCamera && cameras > 1) {
            return "option '" + optionName(spec) + "' takes one camera, not " +
                   std::to_string(cameras);
        }
    }
    return std::nullopt;
}

Arguments parseOptions(const std::vector<std::string>& args) {
    Arguments parsed;
    if (args.size() <= 1) return parsed;
    std::vector<std::string> copies = args;  // getopt_long reorders what it is given
    std::vector<char*> argv;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(args.size());

    std::set<std::string> given;
    opterr = 0;  // its messages are ours to word
    optind = 0;  // starts afresh on every call
    int option = 0;
    while ((option = getopt_long(argc, argv.data(), "+:", getoptTable().data(), nullptr)) != -1) {
        if (option == '?' || option == ':') return badUsage(refused(option, argv));
        const OptionSpec& spec = *specOf(option);
        if (!given.insert(spec.name).second) {
            return badUsage("option '" + optionName(spec) + "' is given twice");
        }
        const std::string value = spec.value != nullptr ? optarg : "";
        if (spec.text != nullptr && value.empty()) {
            return badUsage("option '" + optionName(spec) + "' needs " + spec.missing);
        }
        if (spec.text != nullptr) parsed.*spec.text = value;
        if (std::optional<std::string> why = spec.read(value, parsed)) return badUsage(*why);
    }
    if (optind < argc) return badUsage("unexpected argument '" + args[optind] + "'");

    // Help and version win over everything else, as in GNU tools.
    if (given.count("help") != 0) return only(Command::Help);
    if (given.count("version") != 0) return only(Command::Version);
    if (std::optional<std::string> why = checkTogether(given, parsed)) return badUsage(*why);
    return parsed;
}

// The help of one usage: its text after it, or on the next line when the usage is too long,
// its further lines indented under the first.
std::string helpEntry(const char* usage, const std::string& text) {
    const std::string first = std::string("  ") + usage;
    std::string entry = first.size() < 19 ? first + std::string(19 - first.size(), ' ')
                                          : first + "\n" + std::string(19, ' ');
    for (const char c : text) {
        entry += c;
        if (c == '\n') entry += std::string(21, ' ');
    }
    return entry + "\n";
}

}  // namespace

Arguments parseArguments(const std::vector<std::string>& args) {
    Arguments parsed = parseOptions(args);
    // badUsage starts from defaults and so loses a --json that was already read; it is set again
    // from the raw words.
    if (parsed.command == Command::BadUsage) parsed.json = asksForJson(args);
    return parsed;
}

std::string helpText() {
    const std::string frames = std::to_string(trialLength) + " frames";
    // An exit status's number, as the table gives it.
    const auto status = [](ExitStatus value) { return " " + std::to_string(value) + "  "; };
    const std::string head =
        "Usage: webcam-check [OPTION]...\n"
        "Tells whether OpenCV can read this machine's webcam. Without options it lists the\n"
        "video input devices, asks which one to try, reads " +
        frames +
        " from it while showing\n"
        "them in a window titled \"Preview\", and gives its verdict.\n"
        "\n";
    std::string options;
    for (const OptionSpec& spec : optionSpecs()) {
        for (const auto& [usage, text] : spec.help) options += helpEntry(usage, text);
    }
    return head + options +
           "\n"
           "Why a camera failed and what was read go to standard error.\n"
           "\n"
           "Exit status:\n" +
           status(Compatible) + "the camera delivered " + frames +
           " (--device; with several, each one did), its\n"
           "      settings were read (--controls), or the list was written\n" +
           status(NotCompatible) +
           "the camera (or one of several) could not be opened, or did not deliver " +
           std::to_string(trialLength) +
           "\n"
           "      frames, or no device was found at all\n" +
           status(BadUsage) +
           "bad usage: an unknown option, a mode or a duration not understood, a\n"
           "      device number beyond the list, or a path that leads to no camera\n" +
           status(NoSnapshot) + "the camera delivered " + frames +
           " (or its settings were read), but the\n"
           "      snapshot or the report could not be written\n" +
           status(ModeNotTaken) + "the camera (each of several) delivered " + frames +
           ", but one not in the mode\n"
           "      asked with --mode\n" +
           status(LongReadEvents) + "the camera (each of several) delivered " + frames +
           ", but during --duration it\n"
           "      stalled, went away or fell behind\n" +
           status(TimeLimitReached) +
           "--time-limit passed before the run ended: what it had is written\n"
           " 130, 143  --duration was ended by Ctrl+C or SIGTERM, after its summary so far\n"
           "Started without options, the tool waits for Enter at the end and exits with 0.\n";
}

std::string versionText() {
    return std::string("webcam-check ") + toolVersion +
           "\n"
           "License: Apache License, Version 2.0.\n";
}
