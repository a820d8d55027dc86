// The machine-readable report of --json: one JSON document made from the findings.
#pragma once

#include <string>
#include <vector>

#include "capture/freshness/freshness.h"
#include "capture/trial/captureTrial.h"
#include "devices/DeviceList.h"
#include "devices/cameraKind.h"
#include "diagnosis/finding.h"
#include "diagnosis/longRead.h"

// The tool, the platform and its back end, the devices (each with its kind, where `kinds` tells
// it), and what was found outside a trial.
Facts deviceReport(const DeviceList& devices, const Findings& findings,
                   const std::vector<CameraKind>& kinds = {});

// `report` with the trial on camera `device`: its outcome and every finding, each with its
// identifier, its sentence and its figures.
void addTrialReport(Facts& report, int device, const TrialOutcome& outcome);

// `report` with the cameras read together: `trials`, one entry a camera in the order given,
// each as `trial` is for one camera.
void addTrialsReport(Facts& report, const std::vector<TrialOutcome>& outcomes);

// A camera's long read as its trial's report holds it: what it planned and ran, its summary,
// the rate and the frames' age a stretch at a time, its events, and what the tool made of it.
Facts longReadReport(const LongReadRecord& record, const Findings& judged, int signal);

// The reads at a program's pace as the trial's report holds them: the work, the period, each
// read with its figures and its frames' ages, the remedy named (null when none), the findings.
Facts freshnessReport(const Freshness& freshness);

// One finding as the report holds it: its identifier, its sentence and its figures.
Facts findingReport(const Finding& finding);

// The document as text: outside text made printable, invalid UTF-8 replaced, one line end.
std::string jsonText(const Facts& report);
