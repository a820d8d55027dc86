// The modes a user asks for on the command line: "1280x720@30:MJPG", one or a comma list.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "diagnosis/cameraModes.h"

// Reads WIDTHxHEIGHT[@FPS][:FOURCC][,...]: sizes from 1 to 16384, a rate above 0 and at most
// 1000 (decimals allowed), a four-character code of letters, digits and blanks. None when
// any part is not that.
std::optional<std::vector<CameraMode>> parseModes(const std::string& text);
