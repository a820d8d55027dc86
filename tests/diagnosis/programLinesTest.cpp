// The program lines a finding gives are its "code" fact, made by the judge: each Python line
// parses with Debian's python3, each C++ line compiles against OpenCV's headers where it stands,
// in a loop that reads a camera; and each sentence is its words, then those very lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "diagnosis/words/sentences.h"
#include "report/jsonReport.h"
#include "tests/findingsWithCode.h"

namespace {

std::string temporaryFile(const std::string& name, const std::string& text) {
    const char* folder = std::getenv("TMPDIR");
    const std::string path =
        std::string(folder != nullptr ? folder : "/tmp") + "/webcam-check-code-" + name;
    std::ofstream(path) << text;
    return path;
}

TEST(ProgramLines, EachKindThatGivesLinesIsProven) {
    std::vector<std::string> ids;
    for (const Finding& finding : findingsWithCode::made()) {
        if (ids.empty() || ids.back() != finding.id) ids.push_back(finding.id);
    }
    for (const char* id : {"long.wait-bound", "long.code-retry", "long.code-reopen", "modes.code",
                           "kind.code", "controls.exposure-code", "msmf.reopened-code"}) {
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    }
}

// Standard error says the words, then each language's lines as the facts hold them; the page's
// words are the same words without them.
TEST(ProgramLines, EachSentenceIsItsWordsThenItsLines) {
    for (const Finding& finding : findingsWithCode::made()) {
        const std::string sentence = sentenceOf(finding);
        const std::string words = wordsOf(finding);
        SCOPED_TRACE(sentence);
        // The sentence begins with the words, where it names the language inside them.
        std::string begun = sentence;
        const std::string named = ", in " + finding.facts["code"][0]["language"].get<std::string>();
        if (begun.find(named) < words.size()) begun.erase(begun.find(named), named.size());
        EXPECT_EQ(begun.rfind(words, 0), 0u) << words;
        std::size_t from = 0;
        for (const Facts& lines : finding.facts["code"]) {
            const std::string code = lines["lines"];
            const std::size_t at = sentence.find(code, from);
            ASSERT_NE(at, std::string::npos) << code;
            // Its language named between the words or the lines before and these.
            EXPECT_NE(
                sentence.substr(from, at - from).find("in " + lines["language"].get<std::string>()),
                std::string::npos);
            EXPECT_EQ(words.find(code), std::string::npos);
            from = at + code.size();
        }
        EXPECT_EQ(from, sentence.size());  // nothing after the last line
    }
}

// The JSON report holds the lines as the schema in doc/ has them.
TEST(ProgramLines, TheReportsLinesAreAsTheSchemaHasThem) {
    TrialOutcome outcome;
    outcome.device = 0;
    outcome.backend = "V4L2";
    outcome.findings = findingsWithCode::made();
    Facts report = deviceReport({}, {});
    addTrialReport(report, 0, outcome);
    const std::string file = temporaryFile("report.json", jsonText(report));
    EXPECT_EQ(std::system(("/usr/bin/python3 " + std::string(VALIDATE_JSON) + " " + SCHEMA_FILE +
                           " " + file)
                              .c_str()),
              0);
    std::remove(file.c_str());
}

TEST(ProgramLines, EveryPythonLineParsesAndEveryCppLineCompiles) {
    std::string python = "import ast, sys\nfailed = 0\n";
    std::string cpp =
        "#include <chrono>\n#include <cstdlib>\n#include <opencv2/videoio.hpp>\n"
        "#include <thread>\n"
        "int _putenv_s(const char* name, const char* value);  // Windows' own\n";
    int languages[2] = {0, 0};
    int k = 0;
    for (const Finding& finding : findingsWithCode::made()) {
        for (const Facts& lines : finding.facts["code"]) {
            const std::string code = lines["lines"];
            if (lines["language"] == "Python") {
                ++languages[1];
                // Raw strings: the line is given to ast.parse exactly as printed.
                python += "try:\n    ast.parse(r'''" + code +
                          "''')\nexcept SyntaxError as error:\n    failed += 1\n"
                          "    print(error, r'''" +
                          code + "''')\n";
            } else {
                ++languages[0];
                // Where it stands: in the loop that reads a camera, its names declared.
                cpp += "void line" + std::to_string(k++) +
                       "(cv::VideoCapture& camera, cv::Mat& frame, int& failures) {\n"
                       "    for (;;) {\n        " +
                       code + "\n        (void)camera; (void)frame; (void)failures;\n    }\n}\n";
            }
        }
    }
    EXPECT_GT(languages[0], 6);
    EXPECT_GT(languages[1], 6);
    python += "sys.exit(1 if failed else 0)\n";
    const std::string script = temporaryFile("lines.py", python);
    EXPECT_EQ(std::system(("/usr/bin/python3 " + script).c_str()), 0) << python;
    const std::string program = temporaryFile("lines.cpp", cpp);
    EXPECT_EQ(
        std::system(("c++ -std=c++17 -fsyntax-only -Wall -Werror -I/usr/include/opencv4 " + program)
                        .c_str()),
        0)
        << cpp;
    std::remove(script.c_str());
    std::remove(program.c_str());
}

}  // namespace
