// Text for the terminal: outside text made harmless, and the tool's own lines on standard error.
#pragma once

#include <iosfwd>
#include <string>

// Text from outside (device and process names, library errors) fit for the terminal:
// each control character, ASCII or Unicode's U+0080 to U+009F in UTF-8, becomes one '?'.
std::string printableText(const std::string& text);

// Writes one "webcam-check: " line with `text`, made printable, and flushes.
void writeDiagnostic(std::ostream& err, std::string text);
