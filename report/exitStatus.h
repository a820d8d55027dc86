// The exit statuses of a run with options: what the tool ends with, and what the page and the
// metrics say it ended with.
#pragma once

enum ExitStatus {
    Compatible = 0,
    NotCompatible = 1,
    BadUsage = 2,
    NoSnapshot = 3,  // the snapshot or the report could not be written
    ModeNotTaken = 4,
    LongReadEvents = 5,  // the trial passed, but the camera stalled, went away or fell behind later
    TimeLimitReached = 6  // --time-limit passed first: the run ended with what it had
};
