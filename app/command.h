// The tool run from a script: the options of the command line, an exit status that means
// something, and the JSON report.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/arguments.h"
#include "app/cameraNames.h"
#include "app/controls.h"
#include "app/dialogue.h"
#include "app/longReadRun.h"
#include "capture/freshness/freshness.h"
#include "capture/trial/captureTrial.h"
#include "devices/DeviceList.h"
#include "devices/cameraKind.h"
#include "report/exitStatus.h"

using TrialRunner = std::function<TrialOutcome(int deviceIndex, const TrialOptions&,
                                               std::ostream& out, std::ostream& err)>;

// Reads cameras together: their numbers, their lines of the list and their modes, in the
// order given.
using TogetherRunner = std::function<std::vector<TrialOutcome>(
    const std::vector<int>& devices, const std::vector<std::string>& listings,
    const std::vector<std::optional<CameraMode>>& modes, Preview preview, std::ostream& out,
    std::ostream& err)>;

// Reads the camera of a trial that delivered as a program that works `workMs` on each frame
// (--work), telling what it finds as it goes.
using FreshReader =
    std::function<Freshness(const TrialOutcome& outcome, const std::optional<CameraMode>& mode,
                            double workMs, const Tell& tell)>;

// The kind of each device of the list, by its number, where the platform tells it.
using KindsReader = std::function<std::vector<CameraKind>()>;

// Why a path given with --python is no interpreter; none when it is one.
using PythonCheck = std::function<std::optional<std::string>(const std::string& path)>;

// Ends the process at once with the status given, once --time-limit passed.
using Leave = std::function<void(int status)>;

// What a run reads and does outside itself, each left empty where not needed: `discover` lists
// the devices, `trial` tests the one named, `whyNone` says why they hold no camera, `settings`
// reads and proves a camera's settings, `together` reads several named at once, `notes` tells
// what else there is to know of the list, `longRead` reads the cameras that delivered on for
// --duration, `fresh` reads a camera that delivered at a program's pace for --work,
// `pythonCheck` asks whether --python names an interpreter, `kinds` tells each device's kind
// for the JSON report, `resolve` finds the cameras named by a path, and `leave` ends the
// process once --time-limit passed (at once when not given).
struct CommandWorld {
    std::function<DeviceList()> discover;
    TrialRunner trial;
    WhyNoCamera whyNone{};
    SettingsReader settings{};
    TogetherRunner together{};
    ListingNotes notes{};
    LongReader longRead{};
    FreshReader fresh{};
    PythonCheck pythonCheck{};
    KindsReader kinds{};
    CameraResolver resolve{};
    Leave leave{};
};

// Carries out `arguments` (anything but the dialogue) in `world`: help, version, the list, the
// trial on one camera or several without a prompt and without the wait for Enter, the
// settings, the fleet. Bad usage is said on `err` before any camera is touched. With --json,
// standard output holds one report once the devices were looked for, whatever came of it; once
// --time-limit passes, what the run has is written. Returns the exit status.
int runCommand(const Arguments& arguments, std::ostream& out, std::ostream& err,
               const CommandWorld& world);
