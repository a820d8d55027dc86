// Finds the program lines a sentence holds after "in C++: " and "in Python: ".
#include "diagnosis/words/codeLines.h"

#include <algorithm>
#include <utility>

namespace {

// Where each language's line begins in `sentence`, in order.
std::vector<std::pair<std::size_t, std::string>> languagesIn(const std::string& sentence) {
    std::vector<std::pair<std::size_t, std::string>> found;
    for (const char* language : {"C++", "Python"}) {
        const std::size_t at = sentence.find(std::string("in ") + language + ": ");
        if (at != std::string::npos) found.emplace_back(at, language);
    }
    std::sort(found.begin(), found.end());
    return found;
}

void trimEnd(std::string& text, const std::string& characters) {
    while (!text.empty() && characters.find(text.back()) != std::string::npos) text.pop_back();
}

}  // namespace

std::string wordsBeforeCode(const std::string& sentence) {
    const auto found = languagesIn(sentence);
    if (found.empty()) return sentence;
    std::string words = sentence.substr(0, found.front().first);
    trimEnd(words, " ,;");
    return words;
}

std::vector<CodeLines> codeLinesOf(const std::string& sentence) {
    const auto found = languagesIn(sentence);
    std::vector<CodeLines> lines;
    for (std::size_t k = 0; k < found.size(); ++k) {
        const std::size_t from = found[k].first + found[k].second.size() + 5;
        const std::size_t to = k + 1 < found.size() ? found[k + 1].first : sentence.size();
        std::string code = sentence.substr(from, to - from);
        trimEnd(code, " ");
        // Between two languages a semicolon parts them; Python's lines end without one.
        if (found[k].second == "Python") trimEnd(code, ";");
        lines.push_back({found[k].second, code});
    }
    return lines;
}
