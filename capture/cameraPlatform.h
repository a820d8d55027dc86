// What the platform decides and knows for the capture trial.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace cv {
class VideoCapture;
}

// The capture library's back end whose camera numbering the device list follows.
int cameraApi();

// Whether the back end streams from the opening on: then cameras read together are opened each
// in its turn, once the one before had its first read, for their streams to start in that order.
bool openingStartsStream();

// Whether a preview window can be shown here without the window library ending the process.
bool previewPossible();

// Releases the device; false when its driver did not let go in reasonable time, in which
// case the release goes on in the background, sharing `capture`.
bool releaseCamera(const std::shared_ptr<cv::VideoCapture>& capture);

// "linux", "windows": the platform the tool was built for.
const char* platformName();

// The system and its version, for a report: "Linux 6.1.0-28-amd64 (x86_64)", "Windows 10.0.19045".
std::string systemDescription();

// Runs `work`, which uses a camera, on a thread other than the main one, with what the
// platform's camera library needs of such a thread.
void onCameraThread(const std::function<void()>& work);

// Whose OpenCV the tool uses, and so whose default back end programs get: "Debian's".
const char* openCvOrigin();

// Sets the environment variable `name` to `value` (unsets it for none), where the libraries the
// tool links read it from then on; returns what it was before, none when it was not set.
std::optional<std::string> setEnvironment(const std::string& name,
                                          const std::optional<std::string>& value);

// While `away`, Ctrl+C and SIGTERM are kept from the calling thread, so that they reach a
// thread that waits for a frame and cut its wait short; where signals do not interrupt waits,
// nothing changes.
void steerStopSignalsAway(bool away);

// Sends `signal` (Ctrl+C's or SIGTERM's, noted already) to `thread`, whose wait for a frame it
// cuts short; where signals do not interrupt waits, nothing.
void interruptWait(std::thread& thread, int signal);

// The tool's own resident memory in kilobytes; none where it cannot be told.
std::optional<long long> residentKilobytes();

// Whether standard error goes to a terminal, where a line can be written over.
bool standardErrorIsTerminal();

// The device node a GStreamer pipeline reads camera `deviceIndex` from ("/dev/video0"); empty
// where cameras are no nodes.
std::string cameraNode(int deviceIndex);

// The tool's own descriptors open on `node` now (its link in /proc/self/fd, gone or not); none
// where cameras are no nodes.
std::vector<int> descriptorsOf(const std::string& node);

// Lets go of descriptor `fd`, which a library left open on a camera's node after its release:
// pointed at /dev/null, its number stays the library's, so that a late close of it closes
// nothing else, and the node is free for the camera to come back under after a replug.
void letGoOfDescriptor(int fd);
