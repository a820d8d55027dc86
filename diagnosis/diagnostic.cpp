// Outside text made harmless for the terminal, and the tool's diagnostic lines.
#include "diagnosis/diagnostic.h"

#include <ostream>

std::string printableText(const std::string& text) {
    std::string printable;
    printable.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (byte < 0x20 || byte == 0x7F) {
            printable += '?';
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            // U+0080 to U+009F in UTF-8: terminals take some of them for escape sequences.
            printable += '?';
            ++i;
        } else {
            printable += text[i];
        }
    }
    return printable;
}

void writeDiagnostic(std::ostream& err, std::string text) {
    // Library errors end in a line end of their own; the line has one already.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    err << "webcam-check: " << printableText(text) << std::endl;
}
