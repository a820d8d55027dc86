// The ways a program can read a camera at its own pace: as the frames come, or with a remedy for
// old frames. Each is named here once; the JSON's "remedy" holds these names.
#pragma once

namespace remedies {
inline const char* const asItComes = "as-it-comes";  // read(), then the work
inline const char* const bufferOne = "buffer-one";   // CAP_PROP_BUFFERSIZE 1 asked first
inline const char* const grabAhead = "grab-ahead";   // grab() the queue's length + 1, retrieve()
inline const char* const readerThread =
    "reader-thread";                                    // a thread grabs; the loop takes the newest
inline const char* const appsinkDrop = "appsink-drop";  // GStreamer: the sink keeps the newest
}  // namespace remedies
