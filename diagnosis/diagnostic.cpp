// Outside text made harmless for the terminal, and the tool's diagnostic lines.
#include "diagnosis/diagnostic.h"

#include <ostream>
#include <utility>

std::string printableText(std::string text) {
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    return text;
}

void writeDiagnostic(std::ostream& err, std::string text) {
    // Library errors end in a line end of their own; the line has one already.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    err << "webcam-check: " << printableText(std::move(text)) << std::endl;
}
