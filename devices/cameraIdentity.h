// What names a camera across a replug, when it may come back under another number.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What stays the same of camera `deviceIndex` when it is plugged in again on the same port:
// on V4L2 its bus and name, on DirectShow its device path. Empty when it cannot be asked.
std::string cameraIdentity(int deviceIndex);

// The lowest number of a camera whose identity is `identity`; none while no camera has it.
std::optional<int> findCamera(const std::string& identity);

// The links that name camera `deviceIndex` whatever its number (udev's /dev/v4l/by-id/ and
// /dev/v4l/by-path/), by-id first; none where nothing makes them.
std::vector<std::string> persistentCameraPaths(int deviceIndex);

// The same, for a tree under `root` (a test's).
std::vector<std::string> persistentCameraPathsUnder(const std::filesystem::path& root,
                                                    int deviceIndex);

// What a report shows of camera `deviceIndex` beside its name, each as a label and a value: on
// V4L2 its node, driver, card and bus, on DirectShow its device path; empty when it cannot be
// asked.
std::vector<std::pair<std::string, std::string>> cameraDetails(int deviceIndex);
