// Outside text made harmless for the terminal, and the tool's diagnostic lines.
#include "app/diagnostic.h"

#include <ostream>

std::string printableText(std::string text) {
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    return text;
}

void writeDiagnostic(std::ostream& err, const std::string& text) {
    err << "webcam-check: " << printableText(text) << std::endl;
}
