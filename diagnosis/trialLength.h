// How many frames a trial reads: a camera that delivers them all is compatible.
#pragma once

constexpr int trialLength = 60;
