// webcam-check: can OpenCV read this machine's webcam?
#include <cstdlib>
#include <iostream>
#include <opencv2/core/utils/logger.hpp>
#include <string>
#include <vector>

#include "app/arguments.h"
#include "app/command.h"
#include "app/dialogue.h"
#include "app/longReadRun.h"
#include "capture/cameraPlatform.h"
#include "capture/deadline.h"
#include "capture/freshness/freshness.h"
#include "capture/python/pythonRun.h"
#include "capture/settings/controlProof.h"
#include "capture/trial/camerasTogether.h"
#include "capture/trial/captureTrial.h"
#include "devices/DeviceList.h"
#include "devices/cameraKind.h"
#include "diagnosis/noCamera.h"
#include "diagnosis/otherNumbering.h"

// Parses the command line once, then runs either the dialogue on the standard streams or a single
// command. Both receive their camera work as functions, wired up here to the real devices. Their
// status passes through leaveProcess, which on Windows ends the process at once while a camera
// release still hangs, and elsewhere just returns it.
int main(int argc, char** argv) {
    // OpenCV warns of the failures that the tool explains itself, above its lines; a user
    // who set OPENCV_LOG_LEVEL keeps what they asked for.
    if (std::getenv("OPENCV_LOG_LEVEL") == nullptr) {
        cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
    }
    // The program's own name stays in as element 0.
    const Arguments arguments = parseArguments(std::vector<std::string>(argv, argv + argc));
    if (arguments.command == Command::Dialogue) {
        return leaveProcess(runDialogue(
            std::cin, std::cout, listVideoDevices,
            [](int deviceIndex) {
                // The outcome is dropped: the dialogue's user sees only what the trial writes to
                // the two streams.
                runCaptureTrial(deviceIndex, TrialOptions{}, std::cout, std::cerr);
            },
            whyNoCamera, otherNumberings));
    }
    // The members are filled by position, so their order here must follow CommandWorld's.
    return leaveProcess(runCommand(
        arguments, std::cout, std::cerr,
        CommandWorld{listVideoDevices, runCaptureTrial, whyNoCamera, readCameraSettings,
                     runTogetherTrial, otherNumberings, readCamerasOn,
                     [](const TrialOutcome& outcome, const std::optional<CameraMode>& mode,
                        double workMs, const Tell& tell) {
                         FreshnessCamera camera =
                             freshnessCamera(outcome.device, mode, outcome.taken);
                         // Set before the camera is handed to readForFreshness below.
                         camera.programBackend = outcome.programBackend;
                         return readForFreshness(camera, workMs, realFreshnessWorld(), tell);
                     },
                     notAnInterpreter, listCameraKinds}));
}
