// The command line: every option, and every bad input with its message.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <string>
#include <vector>

#include "app/arguments.h"

namespace {

// The command line of `words`, after the program's name.
Arguments parseLine(const std::vector<std::string>& words) {
    // The parser takes the program's name as the first word, as argv does, so the words under test
    // go after it: parseLine({"--device", "0"}) hands over three words, not two.
    std::vector<std::string> args{"webcam-check"};
    args.insert(args.end(), words.begin(), words.end());
    return parseArguments(args);
}

// One row of the table below. The rows are filled by position, so a field added or moved here has
// to be added or moved in each row too, or the values shift to the wrong member.
struct ArgumentCase {
    // It ends up in the test's full name, where GoogleTest takes only letters, digits and
    // underscores and refuses a name used twice.
    const char* name;
    std::vector<std::string> args;  // after the program's name
    // Compared in each row, BadUsage ones included, together with `error`; the fields after it
    // count only for a line that is accepted.
    Command command;
    // -1 when the command has no camera. "007" reads as 7, in decimal, and a number too large for
    // an int is held at INT_MAX instead of being refused.
    int device;
    bool json;
    // True unless --no-preview was given, so rows for --list, --help and --version expect true as
    // well, though they show no trial.
    bool preview;
    // Empty when no snapshot was asked for.
    const char* snapshot;
    // The whole message, compared word for word; empty for a line that is accepted. Rewording a
    // message in the parser means changing it here too.
    const char* error;
};

// Accepted lines come first, refused ones after. Some rows also settle which rule wins: "--device
// 0 --help" is Help with device -1, so the camera already read is dropped. Repeats are found by
// number, not by spelling: in "2,01,2" the 01 is camera 1 and only 2 is repeated. The two
// --snapshot rows without a file show that a missing value and an empty one get the same message.
const ArgumentCase argumentCases[] = {
    {"NoneIsTheDialogue", {}, Command::Dialogue, -1, false, true, "", ""},
    {"List", {"--list"}, Command::List, -1, false, true, "", ""},
    {"ListJson", {"--json", "--list"}, Command::List, -1, true, true, "", ""},
    {"Device", {"--device", "2"}, Command::Trial, 2, false, true, "", ""},
    {"DeviceWithEquals", {"--device=0"}, Command::Trial, 0, false, true, "", ""},
    {"LeadingZeros", {"--device", "007"}, Command::Trial, 7, false, true, "", ""},
    {"EveryTrialOption",
     {"--device", "1", "--no-preview", "--json", "--snapshot", "shot.jpg"},
     Command::Trial,
     1,
     true,
     false,
     "shot.jpg",
     ""},
    {"AUniquePrefix", {"--dev", "3", "--no-p"}, Command::Trial, 3, false, false, "", ""},
    {"TooLargeForAnyList",
     {"--device", "99999999999"},
     Command::Trial,
     INT_MAX,
     false,
     true,
     "",
     ""},
    {"Controls", {"--controls", "1"}, Command::Controls, 1, false, true, "", ""},
    {"ControlsJson", {"--controls=0", "--json"}, Command::Controls, 0, true, true, "", ""},
    {"Help", {"--help"}, Command::Help, -1, false, true, "", ""},
    {"HelpWinsOverTheRest", {"--device", "0", "--help"}, Command::Help, -1, false, true, "", ""},
    {"Version", {"--version"}, Command::Version, -1, false, true, "", ""},

    {"UnknownOption",
     {"--frobnicate"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "unknown option '--frobnicate'"},
    {"UnknownOptionWithValue",
     {"--colour=red"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "unknown option '--colour'"},
    {"UnknownShortOption", {"-x"}, Command::BadUsage, -1, false, true, "", "unknown option '-x'"},
    {"AValueForAFlag",
     {"--list=yes"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "option '--list' takes no value"},
    {"DeviceWithoutNumber",
     {"--device"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "option '--device' needs a device number"},
    {"NonNumericDevice",
     {"--device", "abc"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "'abc' is not a device number"},
    {"HexDevice",
     {"--device", "0x2"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "'0x2' is not a device number"},
    {"NegativeDevice",
     {"--device", "-1"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "'-1' is not a device number"},
    {"SignedDevice",
     {"--device=+1"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "'+1' is not a device number"},
    {"EmptyDevice",
     {"--device="},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "'' is not a device number"},
    {"SnapshotWithoutFile",
     {"--device", "0", "--snapshot"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "option '--snapshot' needs a file name"},
    {"SnapshotEmptyFile",
     {"--device", "0", "--snapshot="},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "option '--snapshot' needs a file name"},
    {"DeviceTwice",
     {"--device", "0", "--device", "1"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "option '--device' is given twice"},
    {"JsonTwice",
     {"--list", "--json", "--json"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "option '--json' is given twice"},
    {"ListAndDevice",
     {"--list", "--device", "0"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "options '--list', '--device', '--controls' and '--fleet' cannot be used together"},
    {"ControlsAndDevice",
     {"--controls", "0", "--device", "0"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "options '--list', '--device', '--controls' and '--fleet' cannot be used together"},
    {"ControlsWithoutNumber",
     {"--controls"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "option '--controls' needs a device number"},
    {"SnapshotWithControls",
     {"--controls", "0", "--snapshot", "a.png"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "option '--snapshot' needs '--device N'"},
    {"JsonAlone",
     {"--json"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "option '--json' needs '--list', '--device N', '--controls N' or '--fleet PATH'"},
    {"NoPreviewWithoutDevice",
     {"--list", "--no-preview"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "option '--no-preview' needs '--device N'"},
    {"SnapshotWithoutDevice",
     {"--snapshot", "a.png"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "option '--snapshot' needs '--device N'"},
    {"AModeWithTheDevice",
     {"--device", "0", "--mode", "1280x720@30:MJPG"},
     Command::Trial,
     0,
     false,
     true,
     "",
     ""},
    {"ModeWithoutDevice",
     {"--mode", "640x480"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "option '--mode' needs '--device N'"},
    {"AModeNotUnderstood",
     {"--device", "0", "--mode", "1280*720"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "'1280*720' is not a mode: write WIDTHxHEIGHT[@FPS][:FOURCC], as 1280x720@30:MJPG"},
    {"ModeWithoutAValue",
     {"--device", "0", "--mode"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "option '--mode' needs a mode, as 1280x720@30:MJPG"},
    {"MoreModesThanCameras",
     {"--device", "0", "--mode", "640x480,1280x720"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "option '--mode' gives 2 modes for 1 camera"},
    {"FewerModesThanCamerasButOne",
     {"--device", "0,1,2", "--mode", "640x480,1280x720"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "option '--mode' gives 2 modes for 3 cameras"},
    {"AnEmptyPlaceInTheList",
     {"--device", "0,,1"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "'0,,1' is not a list of device numbers, as 0,2"},
    {"AListThatEndsInAComma",
     {"--device", "0,"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "'0,' is not a list of device numbers, as 0,2"},
    {"ACameraTwice",
     {"--device", "2,01,2"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "camera 2 is given twice in '2,01,2'"},
    {"ASnapshotOfSeveralCameras",
     {"--device", "0,1", "--snapshot", "shot.png"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "option '--snapshot' takes one camera, not 2"},
    {"ControlsOfOneCameraOnly",
     {"--controls", "0,1"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "'0,1' is not a device number"},
    {"AStrayArgument",
     {"--list", "0"},
     Command::BadUsage,
     -1,
     false,
     true,
     "",
     "unexpected argument '0'"},
};

// GoogleTest finds this by the argument's namespace, so it has to stay in the same one as
// ArgumentCase. Without it a row would be shown as a dump of its bytes.
void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

// The fixture serves only the table's rows. They run in the suite Options/CommandLine, while the
// plain TESTs below run in CommandLine on GoogleTest's own fixture, so a filter of "CommandLine.*"
// leaves the table's rows out.
class CommandLine : public testing::TestWithParam<ArgumentCase> {};

// Runs once for each row of the table, as a test of its own, so one wrong row does not hide the
// others.
TEST_P(CommandLine, ReadsWhatWasAskedOrSaysWhyNot) {
    const ArgumentCase& c = GetParam();
    std::vector<std::string> args{"webcam-check"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Arguments parsed = parseArguments(args);
    // Both checks are EXPECT, not ASSERT, so a line wrongly refused shows the message it was
    // refused with beside the wrong command.
    EXPECT_EQ(parsed.command, c.command);
    EXPECT_EQ(parsed.error, c.error);
    // A refused line promises only its command and its message. The -1, false, true and "" in
    // those rows are fillers: "--device 0 --device 1" lists -1, which says nothing of what the
    // parser left in `device`.
    if (c.command == Command::BadUsage) return;
    EXPECT_EQ(parsed.device, c.device);
    EXPECT_EQ(parsed.json, c.json);
    EXPECT_EQ(parsed.preview, c.preview);
    EXPECT_EQ(parsed.snapshot, c.snapshot);
}

// TEST_P runs nothing until it is given its rows here. The function turns a row's name into the
// test's, as in Options/CommandLine.ReadsWhatWasAskedOrSaysWhyNot/ListJson; without it the rows
// would be numbered, and adding one in the middle would rename those after it.
INSTANTIATE_TEST_SUITE_P(Options, CommandLine, testing::ValuesIn(argumentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Guards against state kept between calls. A parser that held its place or its results in globals,
// as getopt holds its place, could pass each test alone and fail when two lines are read in one
// process.
TEST(CommandLine, EachCallStartsAfresh) {
    // This line is refused after a good --device 0, so there is both a half-read line and a camera
    // number that could leak into the next call.
    EXPECT_EQ(parseArguments({"webcam-check", "--device", "0", "--bad"}).command,
              Command::BadUsage);
    const Arguments again = parseArguments({"webcam-check", "--device", "4"});
    EXPECT_EQ(again.command, Command::Trial);
    // 4, not the 0 of the refused line before it.
    EXPECT_EQ(again.device, 4);
}

// The order matters because modes are matched to cameras by count: one mode may stand for several
// cameras, otherwise there has to be one for each, as the rows refused in the table above show.
TEST(CommandLine, SeveralCamerasAreKeptInTheOrderGivenWithTheirModes) {
    const struct {
        std::vector<std::string> args;
        std::vector<int> devices;
        // How many modes are kept, not what they say. One mode for the two cameras 2,0 stays a
        // single entry; it is not repeated for each camera.
        std::size_t modes;
    } cases[] = {
        {{"--device", "3"}, {3}, 0},
        {{"--device", "2,0", "--mode", "640x480"}, {2, 0}, 1},
        {{"--device=1,0,3", "--mode", "640x480,320x240:MJPG,1280x720@30"}, {1, 0, 3}, 3},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"webcam-check"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Arguments parsed = parseArguments(args);
        // ASSERT leaves the whole test at the first refused line, later cases included, and prints
        // the parser's own message as the reason.
        ASSERT_EQ(parsed.command, Command::Trial) << parsed.error;
        EXPECT_EQ(parsed.devices, c.devices);
        // `device` repeats the first camera given, not the lowest: "1,0,3" gives 1.
        EXPECT_EQ(parsed.device, c.devices.front());
        EXPECT_EQ(parsed.modes.size(), c.modes);
    }
}

// A duration becomes seconds: 10m is 10 x 60 = 600, 1h is 3600, and a bare 90 is already seconds.
// Options may come in either order, so whether --device is there can only be judged once the whole
// line is read.
TEST(CommandLine, ADurationGoesWithTheTrialOfOneCameraOrSeveral) {
    const struct {
        std::vector<std::string> args;
        // 0 stands both for no duration asked and for a refused line, so `error` has to be looked
        // at to tell them apart.
        double seconds;
        const char* error;
    } cases[] = {
        {{"--device", "0", "--duration", "10m"}, 600, ""},
        {{"--device=0,2", "--no-preview", "--duration=90"}, 90, ""},
        {{"--duration", "1h", "--device", "1", "--json"}, 3600, ""},
        {{"--device", "0"}, 0, ""},  // none asked: no long read
        {{"--device", "0", "--duration", "0.001"},
         0,
         "'0.001' is not a duration: write a number of seconds, or one with s, m or h after it, "
         "from 5s to 24h, as 10m"},
        {{"--device", "0", "--duration", "25h"},
         0,
         "'25h' is not a duration: write a number of seconds, or one with s, m or h after it, "
         "from 5s to 24h, as 10m"},
        {{"--device", "0", "--duration"}, 0, "option '--duration' needs a duration, as 10m"},
        {{"--duration", "10m"}, 0, "option '--duration' needs '--device N'"},
        {{"--controls", "0", "--duration", "10m"}, 0, "option '--duration' needs '--device N'"},
        {{"--device", "0", "--duration", "1m", "--duration", "2m"},
         0,
         "option '--duration' is given twice"},
    };
    for (const auto& c : cases) {
        // Adds the case's words to a failure's message, since the checks below sit on the same
        // lines for each case. It lasts for one turn of the loop.
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Arguments parsed = parseLine(c.args);
        EXPECT_EQ(parsed.error, c.error);
        // The expected command follows from the message: an empty one starts with the terminating
        // zero, which is false, and so means Trial.
        EXPECT_EQ(parsed.command, *c.error ? Command::BadUsage : Command::Trial);
        // Checked for refused lines too: "--duration 1m --duration 2m" has to give 0, not the 60
        // of the first, so a value read before the fault was found does not survive.
        EXPECT_DOUBLE_EQ(parsed.durationSeconds, c.seconds);
    }
}

// The limits hold after the unit is applied: 0.5ms and a bare 0.0001, which is 0.1 ms, are both
// below 1ms. A bare 5 is 5 seconds and accepted; a bare 150 is 150 seconds and refused with a hint
// about ms, while 11s, whose unit is written, gets no hint.
TEST(CommandLine, AProgramsWorkGoesWithTheTrialOfOneCamera) {
    // The end of the message for words that are no time at all; the case puts the quoted word in
    // front of it. A time that is understood but out of range has a shorter message of its own.
    const char* const notATime =
        "is not a time a frame: write a number of milliseconds with ms after it, or of seconds "
        "with s, from 1ms to 10s, as 150ms";
    const struct {
        std::vector<std::string> args;
        double seconds;
        // A std::string and not a pointer, because one message is joined together in the table: a
        // pointer into that temporary would dangle once the table is built.
        std::string error;
    } cases[] = {
        {{"--device", "0", "--work", "150ms"}, 0.15, ""},
        {{"--device", "0", "--work=1ms"}, 0.001, ""},
        {{"--work", "10s", "--device", "1", "--duration", "1m"}, 10, ""},
        {{"--device", "0", "--work", "0.2"}, 0.2, ""},
        {{"--device", "0", "--work", "0.5ms"},
         0,
         "'0.5ms' is below what --work reads, from 1ms to 10s"},
        // A time understood but out of range is said so, and a bare number's unit.
        {{"--device", "0", "--work", "11s"},
         0,
         "'11s' is beyond what --work reads, from 1ms to 10s"},
        {{"--device", "0", "--work", "150"},
         0,
         "'150' is beyond what --work reads, from 1ms to 10s (a bare number is seconds: 150ms is "
         "milliseconds)"},
        {{"--device", "0", "--work", "5"}, 5, ""},
        {{"--device", "0", "--work", "0.0001"},
         0,
         "'0.0001' is below what --work reads, from 1ms to 10s"},
        {{"--device", "0", "--work", "ms"}, 0, "'ms' " + std::string(notATime)},
        {{"--device", "0", "--work"}, 0, "option '--work' needs a time a frame, as 150ms"},
        {{"--work", "150ms"}, 0, "option '--work' needs '--device N'"},
        {{"--controls", "0", "--work", "150ms"}, 0, "option '--work' needs '--device N'"},
        {{"--device", "0,2", "--work", "150ms"}, 0, "option '--work' takes one camera, not 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Arguments parsed = parseLine(c.args);
        EXPECT_EQ(parsed.error, c.error);
        EXPECT_EQ(parsed.command, c.error.empty() ? Command::Trial : Command::BadUsage);
        // Compared with a few units in the last place to spare, since turning 150 ms into 0.15 s
        // need not give exactly the double written here.
        EXPECT_DOUBLE_EQ(parsed.workSeconds, c.seconds);
    }
}

// The path is kept as it was written, relative or absolute. The test sets up no such program, so
// reading the line must not depend on finding one.
TEST(CommandLine, APythonGoesWithTheTrialOfOneCamera) {
    const struct {
        std::vector<std::string> args;
        std::string python;
        std::string error;
    } cases[] = {
        {{"--device", "0", "--python", "venv/bin/python"}, "venv/bin/python", ""},
        {{"--python=/opt/conda/bin/python", "--device", "1"}, "/opt/conda/bin/python", ""},
        {{"--device", "0", "--python="}, "", "option '--python' needs a path"},
        {{"--device", "0", "--python"}, "", "option '--python' needs a path"},
        {{"--python", "/usr/bin/python3"}, "", "option '--python' needs '--device N'"},
        {{"--device", "0,1", "--python", "/usr/bin/python3"},
         "",
         "option '--python' takes one camera, not 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Arguments parsed = parseLine(c.args);
        EXPECT_EQ(parsed.error, c.error);
        // Empty for refused lines as well, even where a good path was given without --device or
        // with two cameras.
        EXPECT_EQ(parsed.python, c.python);
    }
}

// Unlike --duration and --work, a report also goes with --controls, and it may cover several
// cameras. What is compared is the file name and the message, not the command.
TEST(CommandLine, AReportGoesWithATrialOrTheSettings) {
    const struct {
        std::vector<std::string> args;
        std::string report;
        std::string error;
    } cases[] = {
        {{"--device", "0", "--report", "page.html"}, "page.html", ""},
        {{"--device", "0,1", "--duration", "10m", "--report=page.html"}, "page.html", ""},
        {{"--controls", "2", "--json", "--report", "page.html"}, "page.html", ""},
        {{"--report", "page.html"}, "", "option '--report' needs '--device N' or '--controls N'"},
        {{"--list", "--report", "page.html"},
         "",
         "option '--report' needs '--device N' or '--controls N'"},
        {{"--device", "0", "--report"}, "", "option '--report' needs a file name"},
        {{"--device", "0", "--report="}, "", "option '--report' needs a file name"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"webcam-check"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Arguments parsed = parseArguments(args);
        // Names the case by its first word after the program's name, so each case needs at least
        // one word: with none, args[1] would be past the end.
        EXPECT_EQ(parsed.error, c.error) << args[1];
        EXPECT_EQ(parsed.report, c.report) << args[1];
    }
}

// Looks for the words users rely on without fixing the layout of the help. An option is searched
// for with its placeholder, so "--device N" and "--device A,B" both have to be there.
TEST(CommandLine, HelpNamesEveryOptionAndTheExitStatuses) {
    const std::string help = helpText();
    for (const char* option :
         {"--list", "--device N", "--device A,B", "--no-preview", "--snapshot FILE", "--json",
          "--mode WxH[@FPS][:FOURCC]", "--duration TIME", "--report FILE", "--help", "--version"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    EXPECT_NE(help.find("Exit status:"), std::string::npos);
    const std::string version = versionText();
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // a prefix. It is an ASSERT because the next check counts on that prefix being there.
    ASSERT_EQ(version.rfind("webcam-check ", 0), 0u) << version;
    // "webcam-check " is 13 characters long, so index 13 is the first one after it. If nothing
    // followed, it would be the terminating zero, which is no digit, and the check would fail
    // cleanly. The cast is needed because isdigit is undefined for negative values, which a plain
    // char can hold.
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(version[13]))) << version;
}

}  // namespace

namespace {

// Reading the line does not touch the devices: a path gets -1 in place of its number and its words
// are kept for later. Both kinds may be mixed in one list, and a path may hold colons, '#', '&'
// and braces, as those of Linux and Windows do. A plain word such as "camera" is not taken for a
// path.
TEST(CommandLine, ACameraIsNamedByAPathToBeResolvedOnceTheDevicesAreLookedFor) {
    const struct {
        std::vector<std::string> args;
        std::vector<int> devices;
        // Runs side by side with `devices`, one text for each camera: "0,/dev/video2" gives {0,
        // -1} and {"0", "/dev/video2"}, so the text at the same index tells which camera a -1
        // stands for.
        std::vector<std::string> texts;
        std::string error;
    } cases[] = {
        {{"--device", "/dev/v4l/by-id/usb-vcam_vcam_UVC_Camera_0001-video-index0"},
         {-1},
         {"/dev/v4l/by-id/usb-vcam_vcam_UVC_Camera_0001-video-index0"},
         ""},
        {{"--device", "0,/dev/video2"}, {0, -1}, {"0", "/dev/video2"}, ""},
        {{"--controls", "/dev/v4l/by-path/pci-0:1"}, {-1}, {"/dev/v4l/by-path/pci-0:1"}, ""},
        {{"--device", "\\\\?\\usb#vid_046d&pid_0825#6&1&0&0000#{65e8773d}\\global"},
         {-1},
         {"\\\\?\\usb#vid_046d&pid_0825#6&1&0&0000#{65e8773d}\\global"},
         ""},
        {{"--device", "/dev/video0,/dev/video0"},
         {},
         {},
         "camera /dev/video0 is given twice in '/dev/video0,/dev/video0'"},
        {{"--device", "camera"}, {}, {}, "'camera' is not a device number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Arguments parsed = parseLine(c.args);
        EXPECT_EQ(parsed.error, c.error);
        // The empty lists in the refused cases are fillers and are not compared. It goes on to the
        // next case, where a return would skip the rest.
        if (!c.error.empty()) continue;
        EXPECT_EQ(parsed.devices, c.devices);
        EXPECT_EQ(parsed.deviceTexts, c.texts);
    }
}

// The three options need --device but not one another: --verdict-only without --time-limit leaves
// the limit at 0, and a --duration of 1m beside it does not set one.
TEST(CommandLine, ABoundedRunGoesWithATrial) {
    // A time limit has the same range as a duration, 5s to 24h, which is why 2s is refused, but it
    // is worded as a limit.
    const char* const notALimit =
        "is not a time limit: write a number of seconds, or one with s, m or h after it, from "
        "5s to 24h, as 60s";
    const struct {
        std::vector<std::string> args;
        bool verdictOnly;
        double limit;
        std::string metrics;
        std::string error;
    } cases[] = {
        {{"--device", "0", "--verdict-only", "--time-limit", "60s"}, true, 60, "", ""},
        {{"--device", "0", "--time-limit=2m", "--metrics", "/var/lib/prom/webcam.prom"},
         false,
         120,
         "/var/lib/prom/webcam.prom",
         ""},
        {{"--device", "0,1", "--verdict-only", "--duration", "1m"}, true, 0, "", ""},
        {{"--device", "0", "--time-limit", "2s"}, false, 0, "", "'2s' " + std::string(notALimit)},
        {{"--device", "0", "--time-limit"},
         false,
         0,
         "",
         "option '--time-limit' needs a duration, as 10m"},
        {{"--device", "0", "--metrics="}, false, 0, "", "option '--metrics' needs a file name"},
        {{"--verdict-only", "--list"}, false, 0, "", "option '--verdict-only' needs '--device N'"},
        {{"--controls", "0", "--time-limit", "60s"},
         false,
         0,
         "",
         "option '--time-limit' needs '--device N'"},
        {{"--metrics", "a.prom"}, false, 0, "", "option '--metrics' needs '--device N'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Arguments parsed = parseLine(c.args);
        EXPECT_EQ(parsed.error, c.error);
        // Refused lines are held to the defaults here: "--verdict-only --list" expects false
        // although the flag was given.
        EXPECT_EQ(parsed.verdictOnly, c.verdictOnly);
        EXPECT_DOUBLE_EQ(parsed.timeLimitSeconds, c.limit);
        EXPECT_EQ(parsed.metrics, c.metrics);
    }
}

// A fleet needs somewhere to put its result, a report or JSON. A clash of commands is told before
// that: "--fleet results --device 0" has neither output, yet the message is about options that
// cannot be used together.
TEST(CommandLine, TheFleetGathersDocumentsIntoAPageOrOneDocument) {
    const struct {
        std::vector<std::string> args;
        Command command;
        std::string error;
    } cases[] = {
        {{"--fleet", "results", "--report", "fleet.html"}, Command::Fleet, ""},
        {{"--json", "--fleet=results"}, Command::Fleet, ""},
        {{"--fleet", "results"},
         Command::BadUsage,
         "option '--fleet' needs '--report FILE' or '--json'"},
        {{"--fleet", "results", "--json", "--verdict-only"},
         Command::BadUsage,
         "option '--verdict-only' cannot be used with '--fleet'"},
        {{"--fleet", "results", "--device", "0"},
         Command::BadUsage,
         "options '--list', '--device', '--controls' and '--fleet' cannot be used together"},
        {{"--fleet"}, Command::BadUsage, "option '--fleet' needs a path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Arguments parsed = parseLine(c.args);
        EXPECT_EQ(parsed.error, c.error);
        EXPECT_EQ(parsed.command, c.command);
    }
}

}  // namespace
