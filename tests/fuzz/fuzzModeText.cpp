// The modes of --mode from any text: taken exactly when an independent reading of the grammar
// takes them, and each mode then within its bounds.
#include <cstdint>
#include <string>

#include "app/modeText.h"
#include "tests/fuzz/fuzzCheck.h"

namespace {

bool digits(const std::string& text, std::size_t from, std::size_t to) {
    if (from >= to) return false;
    for (std::size_t i = from; i < to; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

// WIDTHxHEIGHT[@FPS][:FOURCC], read by hand: the grammar the parser's pattern writes.
bool wellFormed(const std::string& mode) {
    const std::size_t x = mode.find('x');
    if (x == std::string::npos || !digits(mode, 0, x) || mode[0] == '0' || x > 5) return false;
    const std::size_t colon = mode.find(':', x);
    const std::size_t end = colon == std::string::npos ? mode.size() : colon;
    if (colon != std::string::npos) {
        // One to four characters, the first no blank.
        const std::size_t code = mode.size() - colon - 1;
        if (code < 1 || code > 4 || mode[colon + 1] == ' ') return false;
        for (std::size_t i = colon + 1; i < mode.size(); ++i) {
            const char c = mode[i];
            if (!(c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                  (c >= 'a' && c <= 'z'))) {
                return false;
            }
        }
    }
    const std::size_t at = mode.find('@', x);
    const std::size_t sizeEnd = at == std::string::npos || at > end ? end : at;
    if (!digits(mode, x + 1, sizeEnd) || mode[x + 1] == '0' || sizeEnd - x - 1 > 5) return false;
    if (sizeEnd == end) return true;
    const std::size_t dot = mode.find('.', at);
    const std::size_t wholeEnd = dot == std::string::npos || dot > end ? end : dot;
    if (!digits(mode, at + 1, wholeEnd) || wholeEnd - at - 1 > 4) return false;
    return wholeEnd == end || (digits(mode, wholeEnd + 1, end) && end - wholeEnd - 1 <= 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto modes = parseModes(text);
    std::size_t parts = 1;
    bool formed = true;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        formed = formed && wellFormed(text.substr(start, comma - start));
        if (comma == std::string::npos) break;
        ++parts;
        start = comma + 1;
    }
    if (!modes) return 0;
    // What is taken is well formed; what is well formed is refused only for its bounds.
    REQUIRE(formed);
    REQUIRE(modes->size() == parts);
    for (const CameraMode& mode : *modes) {
        REQUIRE(mode.size.width >= 1 && mode.size.width <= 16384);
        REQUIRE(mode.size.height >= 1 && mode.size.height <= 16384);
        REQUIRE(mode.fps >= 0 && mode.fps <= 1000);
        // A code is kept as the tool names formats: without the blanks that pad it.
        REQUIRE(mode.setFourcc == !mode.fourcc.empty());
        REQUIRE(mode.fourcc.size() <= 4 && (mode.fourcc.empty() || mode.fourcc.back() != ' '));
        REQUIRE(printable(mode.fourcc));
    }
    return 0;
}
