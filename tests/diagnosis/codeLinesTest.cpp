// Every program line the tool prints is code: each Python line parses with Debian's python3, each
// C++ line compiles against OpenCV's headers where it stands, in a loop that reads a camera.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "diagnosis/cameraKind.h"
#include "diagnosis/words/codeLines.h"
#include "diagnosis/words/sentences.h"

namespace {

// The findings that carry program lines, as the tool makes them.
std::vector<Finding> findingsWithCode() {
    std::vector<Finding> findings;
    // Takes the facts by value and moves them on, so each call can pass a braced list directly.
    const auto add = [&](const char* id, Facts facts) {
        Finding finding{id};
        finding.facts = std::move(facts);
        findings.push_back(std::move(finding));
    };
    // The back end is part of the facts, so both are tried: code printed for either must hold up.
    for (const char* backend : {"V4L2", "DSHOW"}) {
        add("long.code-retry",
            {{"device", 2}, {"backend", backend}, {"seconds", 15.0}, {"failedReads", 1}});
        add("long.code-reopen",
            {{"device", 2}, {"backend", backend}, {"seconds", 21.0}, {"gone", true}});
    }
    add("long.wait-bound", {{"device", 0},
                            {"waitedSeconds", 10.02},
                            {"variable", "OPENCV_VIDEOIO_V4L_SELECT_TIMEOUT"},
                            {"defaultSeconds", 10}});
    // Such a finding holds one language, so each needs its own. The spelling belongs to the
    // finding's id: "C++" and "Python" here, but "cpp" and "python" for the exposure code below.
    for (const char* language : {"C++", "Python"}) {
        add("modes.code", {{"device", 1},
                           {"backend", "V4L2"},
                           {"language", language},
                           {"mode",
                            {{"size", {{"width", 1920}, {"height", 1080}}},
                             {"fourcc", "MJPG"},
                             {"fps", 30.0},
                             {"setFourcc", true}}},
                           {"order", {"FOURCC", "FRAME_WIDTH", "FRAME_HEIGHT", "FPS"}}});
    }
    // A thermal camera's own values, as the judge makes its lines.
    OwnValuesRead thermal;
    // Converted frames are 8-bit with three channels; with conversion off they are 16-bit with
    // one. This contrast gives the judge values of the camera's own to write code for.
    thermal.opened = true;
    thermal.converted = {CV_8UC3, {160, 120}, 16, 236};
    thermal.convertOffTaken = true;
    thermal.own = {CV_16UC1, {160, 120}, 4112, 60395};
    thermal.ownFrames = 3;
    for (const Finding& finding :
         judgeOwnValues(4, CameraKind::Thermal, {}, thermal, std::nullopt, "V4L2")) {
        // The judge may return findings without code, and one of those would fail the check below
        // that each sentence holds program lines.
        if (finding.id == "kind.code") findings.push_back(finding);
    }
    for (const char* language : {"cpp", "python"}) {
        add("controls.exposure-code", {{"device", 0},
                                       {"language", language},
                                       {"manualValue", 1},
                                       {"timeValue", 156},
                                       {"automaticValue", 3}});
    }
    return findings;
}

std::string temporaryFile(const std::string& name, const std::string& text) {
    const char* folder = std::getenv("TMPDIR");
    const std::string path =
        std::string(folder != nullptr ? folder : "/tmp") + "/webcam-check-code-" + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before another program reads it.
    std::ofstream(path) << text;
    return path;
}

// The semicolon that ends the Python part is dropped, while the C++ part keeps its own as part of
// the statement.
TEST(CodeLines, ThePagesBlocksAreTheLinesAfterEachLanguage) {
    const std::string sentence =
        "to bring camera 0 back, release it; in C++: camera.release(); in Python: "
        "camera.release();";
    EXPECT_EQ(wordsBeforeCode(sentence), "to bring camera 0 back, release it");
    const std::vector<CodeLines> lines = codeLinesOf(sentence);
    // ASSERT and not EXPECT: going on with fewer lines would index past the end of the vector.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].code, "camera.release();");
    EXPECT_EQ(lines[1].code, "camera.release()");
    EXPECT_TRUE(codeLinesOf("no code here").empty());
}

TEST(CodeLines, EveryPythonLineParsesAndEveryCppLineCompiles) {
    // Collects all Python lines in one script, so one run of the interpreter reports each bad
    // line. Every line has its own try block and one failure does not hide the next.
    std::string python = "import ast, sys\nfailed = 0\n";
    // The headers stand once at the top because the printed lines are statements that go inside
    // functions.
    std::string cpp =
        "#include <chrono>\n#include <cstdlib>\n#include <opencv2/videoio.hpp>\n"
        "#include <thread>\n";
    // C++ is counted in the first place, Python in the second.
    int languages[2] = {0, 0};
    int k = 0;
    for (const Finding& finding : findingsWithCode()) {
        const std::string sentence = sentenceOf(finding);
        const std::vector<CodeLines> lines = codeLinesOf(sentence);
        // Without this, a finding whose code was no longer recognised would skip the loop below
        // and pass unchecked.
        EXPECT_FALSE(lines.empty()) << sentence;
        for (const CodeLines& line : lines) {
            if (line.language == "Python") {
                ++languages[1];
                // Raw strings: the line is given to ast.parse exactly as printed.
                python += "try:\n    ast.parse(r'''" + line.code +
                          "''')\nexcept SyntaxError as error:\n    failed += 1\n"
                          "    print(error, r'''" +
                          line.code + "''')\n";
            } else {
                // Each line gets a function of its own, line0, line1 and so on, so names declared
                // by one cannot clash with another's. The endless loop around it lets a line use
                // break or continue.
                ++languages[0];
                // Where it stands: in the loop that reads a camera, its names declared.
                cpp += "void line" + std::to_string(k++) +
                       "(cv::VideoCapture& camera, cv::Mat& frame, int& failures) {\n"
                       "    for (;;) {\n        " +
                       line.code +
                       "\n        (void)camera; (void)frame; (void)failures;\n    }\n}\n";
            }
        }
    }
    // At least five lines of each language must have been gathered; otherwise an almost empty
    // program would compile and prove nothing.
    EXPECT_GT(languages[0], 4);
    EXPECT_GT(languages[1], 4);
    // The exit status is all that the test sees of the failures counted.
    python += "sys.exit(1 if failed else 0)\n";
    const std::string script = temporaryFile("lines.py", python);
    EXPECT_EQ(std::system(("/usr/bin/python3 " + script).c_str()), 0) << python;
    const std::string program = temporaryFile("lines.cpp", cpp);
    // Only syntax and types are checked: nothing is linked or run, so no camera is touched.
    // -Werror turns a warning into a failure.
    EXPECT_EQ(
        std::system(("c++ -std=c++17 -fsyntax-only -Wall -Werror -I/usr/include/opencv4 " + program)
                        .c_str()),
        0)
        << cpp;
    // Reached after a failed check too, since EXPECT does not end the test; the generated text is
    // in the failure message by then.
    std::remove(script.c_str());
    std::remove(program.c_str());
}

}  // namespace
