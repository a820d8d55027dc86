// The program lines in a sentence ("..., in C++: cv::VideoCapture camera(0); ...; in Python:
// ..."): what the page puts in blocks of their own, and what a test proves is code.
#pragma once

#include <string>
#include <vector>

struct CodeLines {
    std::string language;  // "C++" or "Python"
    std::string code;      // the line as a program holds it
};

// The words before the first language, without the separator that ends them.
std::string wordsBeforeCode(const std::string& sentence);

// Each language's line in `sentence`, in their order; none when it holds no code. A language's
// line runs to the next one, or to the end; Python's ends without the semicolon that parts
// it from what follows.
std::vector<CodeLines> codeLinesOf(const std::string& sentence);
