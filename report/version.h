// The tool's version, as the build gives it.
#pragma once

#ifndef WEBCAM_CHECK_VERSION
#define WEBCAM_CHECK_VERSION "unknown"
#endif

constexpr const char* toolVersion = WEBCAM_CHECK_VERSION;
