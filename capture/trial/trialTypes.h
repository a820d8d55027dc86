// What a trial is given and what it gives back: the types the trial, its steps and the cameras
// read together share.
#pragma once

#include <functional>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

#include "capture/readAgain/readAgain.h"
#include "diagnosis/cameraFormats.h"
#include "diagnosis/cameraKind.h"
#include "diagnosis/cameraModes.h"
#include "diagnosis/finding.h"
#include "diagnosis/frameTiming.h"
#include "diagnosis/openFailure.h"
#include "diagnosis/usbLink.h"

// Whether the frames are shown in the window "Preview".
enum class Preview {
    Window,     // shown, where the window can be created
    NoDisplay,  // not shown: nothing here can show a window, which the trial says
    Declined,   // not shown: the user asked to read without it
};

// How the trial is run.
struct TrialOptions {
    Preview preview = Preview::Window;
    bool invitesEnter = true;  // each outcome ends with the dialogue's "Press Enter to exit."
    std::optional<CameraMode> mode{};  // asked for before the first read, when there is one
    std::string python{};  // --python: an interpreter to ask besides those a program would run
    // The verdict and its reason only: no reads after it, the Pythons only when --python asks.
    bool verdictOnly = false;
};

// What a trial found, for whoever reports it.
struct TrialOutcome {
    int device = -1;  // the camera's number in the list
    bool opened = false;
    int framesRead = 0;
    bool compatible = false;
    std::string backend;              // "V4L2", "DSHOW"
    TakenFormat taken;                // what OpenCV took, when it opened the camera
    std::vector<FormatOffer> offers;  // what the camera offers, when it was asked
    std::optional<bool> modeTaken;    // whether the camera delivered the mode asked, if one was
    double readFps = 0;               // the rate the frames came at, when more than one did
    std::vector<FrameTiming> frames;  // each frame's times, in the order read
    // What the timing checks judged those times by: the period, how old the frames were when
    // read (the median; -1 where not judged), the gaps.
    TimingFigures timing;
    double queuedAgeMs = -1;  // that median, where the frames stood queued; -1 otherwise
    Findings findings;        // in the order they were told on standard error
    cv::Mat lastFrame;        // the last frame that counted; empty when none did
    CameraKind kind = CameraKind::Unknown;  // by the formats it offers, when they were asked
    cv::Mat ownFrame;  // of a camera that is not a colour one: its own values, when read
    // What a program that names no back end read after the trial, where OpenCV's default back
    // end is not the trial's and opened the camera; none where it was not read so.
    std::optional<DefaultRead> defaultRead;
    // The back end such a program reads through, where it is not `backend`; empty otherwise.
    std::string programBackend;
    // Why it opened or read nothing, where want of USB bandwidth was: a mode that asks less may
    // cure it.
    std::optional<BandwidthRefused> bandwidthRefused;
};

// What the trial asks about the camera once OpenCV has let go of it; a question left empty
// is not asked. Those given `tell` tell what they find as they go.
struct CameraQuestions {
    // Asked when the camera would not open, and when the first read failed; each gives the
    // refusal of USB bandwidth where that was why.
    std::function<std::optional<BandwidthRefused>(const Tell&)> whyNotOpened;
    std::function<std::optional<BandwidthRefused>(const Tell&)> whyNoFrame;
    std::function<Findings(int frames)> whyStopped;             // asked when a later read failed
    std::function<std::optional<std::string>()> virtualCamera;  // its label, for a virtual one
    std::function<std::vector<FormatOffer>(cv::Size taken)> offers;
    // The kind of camera it is, by the formats it offers.
    std::function<CameraKind()> kind;
    // After a trial that read frames of a camera that is not a colour one (`offers` of
    // `kind`): its frames read as a program gets them by default and with CAP_PROP_CONVERT_RGB
    // 0, in `mode` where one was asked; gives the last frame of its own values.
    std::function<cv::Mat(const std::optional<CameraMode>& mode, CameraKind kind,
                          const std::vector<FormatOffer>& offers, const Tell& tell)>
        ownValues;
    // What its USB link carries, asked when the frames came slower than the camera was set to.
    std::function<std::optional<UsbLink>()> usbLink;
    // Reads the camera again the ways a program would; gives what the default back end read.
    std::function<std::optional<DefaultRead>(const TrialRead&, const Tell&)> readAgain;
    // The lines that read this camera in a mode it delivered, as asked through `backend`.
    std::function<Findings(const CameraMode&, const std::string& backend)> modeCode;
    // After frames stood queued (typically `trialAgeMs` old): CAP_PROP_BUFFERSIZE 1 read in
    // `mode` (if one) at the trial's pace, `workMs` a frame besides the read, and what it gave.
    std::function<std::optional<Finding>(const std::optional<CameraMode>& mode,
                                         const TakenFormat& taken, double trialAgeMs, double workMs,
                                         const Tell& tell)>
        bufferOne;
    // The Pythons a program would run, asked which cv2 they import and what it reads of the
    // camera, after a trial that read frames (`asked`: one more, named by the user).
    std::function<void(TrialOutcome, const std::optional<CameraMode>& mode,
                       const std::string& asked, const Tell&)>
        userPython;
    // How many settings a program reaches through OpenCV, and how a program that reads through
    // another back end reaches them, asked last; none when not told.
    std::function<Findings()> settingsSummary;
};
