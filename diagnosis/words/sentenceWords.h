// The words the sentences are made of: figures of a finding as a person reads them.
#pragma once

#include <cstdio>
#include <string>

#include "diagnosis/finding.h"

namespace sentenceWords {

template <typename... Figures>
inline std::string format(const char* pattern, Figures... figures) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, figures...);
    return text;
}

inline std::string text(const Facts& facts, const char* key) {
    return facts.value(key, std::string());
}
inline double number(const Facts& facts, const char* key) { return facts.value(key, 0.0); }
inline long long whole(const Facts& facts, const char* key) { return facts.value(key, 0LL); }
inline std::string decimal(const Facts& facts, const char* key) {
    return std::to_string(whole(facts, key));
}

inline std::string frames(long long count) {
    return std::to_string(count) + (count == 1 ? " frame" : " frames");
}

inline std::string seconds(double value) { return format("%.2f s", value); }

inline std::string sizeText(const Facts& size) {
    return decimal(size, "width") + "x" + decimal(size, "height");
}

inline bool hasSize(const Facts& facts, const char* key) {
    return facts.contains(key) && whole(facts[key], "width") > 0 && whole(facts[key], "height") > 0;
}

// "25", "12.5", "29.97": no more digits than the rate has.
inline std::string rateNumber(double fps) {
    std::string rate = format("%.2f", fps);
    rate.erase(rate.find_last_not_of('0') + 1);
    if (rate.back() == '.') rate.pop_back();
    return rate;
}

inline std::string rateText(double fps) { return rateNumber(fps) + " fps"; }

// A mode: "1280x720 in MJPG at 30 fps", without the format or the rate where none is given.
inline std::string modeText(const Facts& mode) {
    std::string words = sizeText(mode.at("size"));
    if (!text(mode, "fourcc").empty()) words += " in " + text(mode, "fourcc");
    if (number(mode, "fps") > 0) words += " at " + rateText(number(mode, "fps"));
    return words;
}

// `words`, then each of the finding's program lines (its "code") as "in C++: ...", after
// `separator`; a C++ line ends with its semicolon, which parts it from the next language's.
// Without a "code", the words alone: what the page puts before the lines' blocks.
inline std::string withCode(std::string words, const Facts& f, const char* separator) {
    if (!f.contains("code")) return words;
    for (const Facts& lines : f.at("code")) {
        words += separator + ("in " + text(lines, "language") + ": ") + text(lines, "lines");
        separator = words.back() == ';' ? " " : "; ";
    }
    return words;
}

}  // namespace sentenceWords
