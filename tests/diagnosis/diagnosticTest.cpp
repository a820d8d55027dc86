// Outside text on its way to the terminal, and the tool's own lines on standard error.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "diagnosis/diagnostic.h"

namespace {

TEST(PrintableText, ReplacesEveryControlCharacterAndKeepsTheRest) {
    struct Row {
        std::string outside;
        std::string shown;
    };
    const Row rows[] = {
        {"Integrated Camera", "Integrated Camera"},
        {"Evil\x1b]0;pwned\x07"
         "Cam",
         "Evil?]0;pwned?Cam"},  // ASCII controls
        {std::string("a\0b", 3), "a?b"},
        {"tab\there\r\n", "tab?here??"},
        {"del\x7f", "del?"},
        {"csi\xc2\x9b"
         "2J",
         "csi?2J"},                  // U+009B, the one-character escape introducer
        {"\xc2\x80\xc2\x9f", "??"},  // both ends of the C1 range
        {"Caméra \xc2\xa0"
         "HD",
         "Caméra \xc2\xa0"
         "HD"},  // é and U+00A0 are not controls
        {"Камера 日本 \xf0\x9f\x93\xb7", "Камера 日本 \xf0\x9f\x93\xb7"},
        {"cut\xc2", "cut\xc2"},  // a lone lead byte at the end stays as it came
    };
    for (const Row& row : rows) EXPECT_EQ(printableText(row.outside), row.shown);
}

TEST(WriteDiagnostic, OneWholePrefixedLineWithoutTheLibrarysOwnLineEnd) {
    std::ostringstream err;
    writeDiagnostic(err, "OpenCV said \x1b[31mno\n");
    EXPECT_EQ(err.str(), "webcam-check: OpenCV said ?[31mno\n");
}

}  // namespace
