// The report's escaping, on any bytes: nothing of the input becomes markup, and nothing of it
// is lost but what the terminal's rule and invalid UTF-8 replace.
#include <cstdint>
#include <string>

#include "diagnosis/diagnostic.h"
#include "report/htmlText.h"
#include "tests/fuzz/fuzzCheck.h"

namespace {

// Valid UTF-8, checked by decoding each code point and asking its value, not its bytes' ranges.
bool validUtf8Text(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80         ? 1
                           : (lead >> 5) == 6  ? 2
                           : (lead >> 4) == 14 ? 3
                           : (lead >> 3) == 30 ? 4
                                               : 0;
        if (length == 0 || i + length > text.size()) return false;
        unsigned long point = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            point = (point << 6) | (next & 0x3F);
        }
        const unsigned long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// The text the browser shows for `escaped`: each reference read back.
std::string unescaped(const std::string& escaped) {
    static const std::pair<const char*, char> references[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    std::string text;
    for (std::size_t i = 0; i < escaped.size();) {
        if (escaped[i] != '&') {
            text += escaped[i++];
            continue;
        }
        bool known = false;
        for (const auto& [reference, character] : references) {
            if (escaped.compare(i, std::string(reference).size(), reference) == 0) {
                text += character;
                i += std::string(reference).size();
                known = true;
                break;
            }
        }
        REQUIRE(known);  // every '&' starts a reference
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string valid = validUtf8(text);
    REQUIRE(validUtf8Text(valid));
    REQUIRE(validUtf8(valid) == valid);
    if (validUtf8Text(text)) REQUIRE(valid == text);
    const std::string shown = printableText(valid);
    for (const std::string& escaped :
         {escapeText(text), escapeAttribute(text), escapeSvgText(text)}) {
        REQUIRE(printable(escaped));
        REQUIRE(validUtf8Text(escaped));
        REQUIRE(escaped.find_first_of("<>") == std::string::npos);
        REQUIRE(unescaped(escaped) == shown);
    }
    REQUIRE(escapeAttribute(text).find_first_of("\"'") == std::string::npos);
    REQUIRE(escapeSvgText(text).find_first_of("\"'") == std::string::npos);
    return 0;
}
