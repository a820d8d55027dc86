// What every fuzz target checks: a property that must hold, and text fit for a terminal.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// Stops the run, as a crash would, when `holds` is false.
#define REQUIRE(holds)                                                    \
    do {                                                                  \
        if (!(holds)) {                                                   \
            std::fprintf(stderr, "property does not hold: %s\n", #holds); \
            std::abort();                                                 \
        }                                                                 \
    } while (false)

// No control character, ASCII or Unicode's U+0080 to U+009F in UTF-8.
inline bool printable(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (byte < 0x20 || byte == 0x7F || (byte == 0xC2 && next >= 0x80 && next <= 0x9F)) {
            return false;
        }
    }
    return true;
}
