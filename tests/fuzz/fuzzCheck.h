// What every fuzz target checks: a property that must hold, and text fit for a terminal.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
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

// A root made once for a whole run, with empty files at `files` ("dev/video0"); the targets
// that read a tree of nodes build what varies inside it.
inline std::filesystem::path makeScratchRoot(std::initializer_list<std::string> files) {
    char pattern[] = "/tmp/webcam-check-fuzz.XXXXXX";
    const std::filesystem::path root = ::mkdtemp(pattern);
    for (const std::string& file : files) {
        std::filesystem::create_directories((root / file).parent_path());
        std::ofstream{root / file};
    }
    return root;
}
