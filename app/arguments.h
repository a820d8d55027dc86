// The command line: what the user asked for, or why it cannot be done.
#pragma once

#include <string>
#include <vector>

#include "diagnosis/cameraModes.h"

enum class Command { Dialogue, List, Trial, Controls, Fleet, Help, Version, BadUsage };

struct Arguments {
    Command command = Command::Dialogue;
    int device = -1;           // --device N or --controls N; above every list's end when too large
    std::string deviceText;    // N as given
    std::vector<int> devices;  // --device A,B,...: every camera, in the order given
    std::vector<std::string> deviceTexts;  // each as given
    bool json = false;                     // --json
    bool preview = true;                   // false with --no-preview
    std::string snapshot;                  // --snapshot FILE; empty when not asked
    std::string report;                    // --report FILE; empty when not asked
    std::vector<CameraMode> modes;         // --mode: one for every camera, or one each; empty: none
    double durationSeconds = 0;  // --duration: how long to read on after the trial; 0: not
    double workSeconds = 0;      // --work: a program's work on each frame; 0: not asked
    std::string python;          // --python PATH: one more interpreter to ask; empty: none
    std::string error;           // why the line cannot be done, with Command::BadUsage
                                 // (json then says whether --json was among its words)
    // A camera named by a path (a /dev/v4l/by-id/ link) is -1 in `devices` and `device` until
    // it is resolved; its path is in `deviceTexts`.

    // --verdict-only: the verdict and its reason, nothing read after it unless asked for
    bool verdictOnly = false;
    // --time-limit: the bound on the whole run, in seconds; 0: none
    double timeLimitSeconds = 0;
    // --metrics FILE: the outcome for Prometheus' node exporter; empty: not asked
    std::string metrics;
    // --fleet PATH: the documents of many machines to gather; empty: not asked
    std::string fleet;
};

// Reads `args` (the program's name first) as GNU tools read theirs: long options, each at
// most once, "--device 0" or "--device=0". Touches nothing outside.
Arguments parseArguments(const std::vector<std::string>& args);

// The text of --help and of --version.
std::string helpText();
std::string versionText();
