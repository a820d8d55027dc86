// Whole transcripts of the dialogue, with the devices and the trial faked.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/dialogue.h"
#include "diagnosis/diagnostic.h"

namespace {

// Drives runDialogue from start to finish on in-memory streams and compares the complete output
// text, so a changed space or line break fails a test. runWith supplies a fixed device list and a
// trial that only leaves a marker, then gathers what happened into a Transcript for the tests to
// check. The later parameterised cases push single lines through the same path to pin down how a
// typed number is read, and the last test calls parseDeviceNumber directly for limits that a
// transcript cannot tell apart.
const DeviceList threeDevices = {"Integrated Camera", "USB Camera", "Virtual Camera"};

const std::string listing =
    "The following devices were found: \n"
    "0 - Integrated Camera\n"
    "1 - USB Camera\n"
    "2 - Virtual Camera\n"
    "\n";
const std::string prompt = "Select a device by number and press Enter: ";

struct Transcript {
    std::string output;
    std::vector<int> trials;  // the device numbers the trial was called with
    std::string unread;       // what the dialogue left of the input
    // Starts at a value no test expects, so a status that was never set cannot pass for the 0 of a
    // normal end.
    int status = -1;
};

Transcript runWith(const std::string& input, const DeviceList& devices = threeDevices) {
    Transcript run;
    std::istringstream in(input);
    std::ostringstream out;
    run.status = runDialogue(
        in, out, [&] { return devices; },
        [&](int index) {
            run.trials.push_back(index);
            // The marker goes into the dialogue's own stream, so the transcript also fixes when
            // the trial ran relative to the prompts.
            out << "<trial " << index << ">\n";
        });
    run.output = out.str();
    // Reads the stream buffer directly, which works even when the dialogue has left the stream in
    // an end-of-file state. It has to follow runDialogue, since it drains whatever remains.
    run.unread.assign(std::istreambuf_iterator<char>(in), {});
    return run;
}

TEST(Dialogue, NoDevicesSaysSoAndWaitsForOneKey) {
    const Transcript run = runWith("\nrest", {});
    EXPECT_EQ(run.output, "No compatible devices were found. Press Enter to exit.\n");
    EXPECT_TRUE(run.trials.empty());
    EXPECT_EQ(run.unread, "rest");
    EXPECT_EQ(run.status, 0);
}

// The exception must stay inside runDialogue: the user gets the same message and status 0 as with
// an empty list.
TEST(Dialogue, DiscoveryThatThrowsCountsAsNoDevices) {
    std::istringstream in("\n");
    std::ostringstream out;
    bool trialRan = false;
    const int status = runDialogue(
        in, out, []() -> DeviceList { throw std::runtime_error("no thread"); },
        [&](int) { trialRan = true; });
    EXPECT_EQ(out.str(), "No compatible devices were found. Press Enter to exit.\n");
    EXPECT_FALSE(trialRan);
    EXPECT_EQ(status, 0);
}

TEST(Dialogue, ListsDevicesThenRunsTheChosenOneAndWaitsForAFreshKey) {
    const Transcript run = runWith("1\n\nrest");
    EXPECT_EQ(run.output, listing + prompt + "\n<trial 1>\n");
    EXPECT_EQ(run.trials, std::vector<int>{1});
    // The selection's own line end does not serve as the key press before exit.
    EXPECT_EQ(run.unread, "rest");
    EXPECT_EQ(run.status, 0);
}

TEST(Dialogue, RejectedInputPromptsAgainOnTheNextLine) {
    // "abc" is no number and 7 is past the last index, 2; both get the same answer. Input ends
    // after "2", so the wait for a key after the trial must also cope with end of input.
    const Transcript run = runWith("abc\n7\n2\n");
    EXPECT_EQ(run.output, listing + prompt + "\nInvalid number\n" + prompt + "\nInvalid number\n" +
                              prompt + "\n<trial 2>\n");
    EXPECT_EQ(run.trials, std::vector<int>{2});
}

TEST(Dialogue, EndOfInputEndsTheDialogueWithoutATrial) {
    const Transcript run = runWith("9\n");
    EXPECT_EQ(run.output, listing + prompt + "\nInvalid number\n" + prompt + "\n");
    EXPECT_TRUE(run.trials.empty());
    EXPECT_EQ(run.status, 0);
}

TEST(Dialogue, AnEndlessLineIsOneInvalidNumberAndTheNextLineCounts) {
    // 4095 spaces and one digit make 4096 characters, and the digit comes last, so losing even one
    // character would lose the number.
    const std::string fits = std::string(4095, ' ') + "1";  // as long as a line may be
    EXPECT_EQ(runWith(fits + "\n").trials, std::vector<int>{1});

    const Transcript run = runWith("1" + std::string(100000, '0') + "\n2\n\nrest");
    EXPECT_EQ(run.output, listing + prompt + "\nInvalid number\n" + prompt + "\n<trial 2>\n");
    EXPECT_EQ(run.unread, "rest");

    // The start of this line would read as device 1, so the rejection shows that an overlong line
    // is refused for its length, not cut short and parsed.
    const Transcript unended = runWith("1" + std::string(100000, ' '));
    EXPECT_EQ(unended.output, listing + prompt + "\nInvalid number\n" + prompt + "\n");
    EXPECT_TRUE(unended.trials.empty());
}

TEST(Dialogue, ALastLineWithoutLineEndStillCounts) {
    const Transcript run = runWith("0");
    EXPECT_EQ(run.trials, std::vector<int>{0});
    EXPECT_EQ(run.status, 0);
}

TEST(Dialogue, ControlCharactersInNamesAreNotWrittenToTheTerminal) {
    // The literal is split after \x07 because a hex escape takes every hex digit that follows, and
    // the "Ca" of "Cam" would be swallowed. Each control character, tab and \x7f included, becomes
    // one "?", while the bytes of "é" pass unchanged and an empty name still keeps its number.
    const Transcript run = runWith("", {"Evil\x1b]0;pwned\x07"
                                        "Cam\x7f",
                                        "Caméra\tHD", ""});
    EXPECT_EQ(run.output,
              "The following devices were found: \n"
              "0 - Evil?]0;pwned?Cam?\n"
              "1 - Caméra?HD\n"
              "2 - \n"
              "\n" +
                  prompt + "\n");
}

struct NumberCase {
    const char* line;
    int expectedDevice;  // -1: "Invalid number"
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter of a
// failing case, so it must stay in the namespace of NumberCase.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << '"' << printableText(c.line) << "\" -> ";
    if (c.expectedDevice >= 0) {
        *os << "device " << c.expectedDevice;
    } else {
        *os << "Invalid number";
    }
}

class NumberRule : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberRule, TakesTheLineAsTheToolReadsIt) {
    const NumberCase& c = GetParam();
    // Only one line is supplied, so a rejected number leads to a second prompt that meets end of
    // input, hence the extra prompt and line break expected below.
    const Transcript run = runWith(std::string(c.line) + "\n");
    if (c.expectedDevice >= 0) {
        EXPECT_EQ(run.output,
                  listing + prompt + "\n<trial " + std::to_string(c.expectedDevice) + ">\n");
    } else {
        EXPECT_EQ(run.output, listing + prompt + "\nInvalid number\n" + prompt + "\n");
    }
}

// Leading whitespace and a sign are accepted, and reading stops at the first character that
// doesn't fit: "0x2" gives 0 and "2.9" gives 2. "3" and "2147483647" are readable numbers but
// beyond index 2, whereas "2147483648" doesn't fit 32 bits; the transcript is the same for both
// kinds.
INSTANTIATE_TEST_SUITE_P(
    ThreeDevices, NumberRule,
    testing::Values(NumberCase{"2", 2}, NumberCase{"  1", 1}, NumberCase{"+1", 1},
                    NumberCase{"-0", 0}, NumberCase{"02", 2}, NumberCase{"1abc", 1},
                    NumberCase{"1 2", 1}, NumberCase{"0x2", 0}, NumberCase{"2.9", 2},
                    NumberCase{"\t\v\f\r1", 1}, NumberCase{"", -1}, NumberCase{"abc", -1},
                    NumberCase{"-", -1}, NumberCase{"-1", -1}, NumberCase{"3", -1},
                    NumberCase{"2147483647", -1}, NumberCase{"2147483648", -1},
                    NumberCase{"-2147483649", -1}, NumberCase{"99999999999999999999", -1}));

TEST(NumberRule, KeepsTheWhole32BitRange) {
    EXPECT_EQ(parseDeviceNumber("2147483647"), 2147483647);
    // Written as a subtraction because 2147483648 doesn't fit a 32-bit int, so the minimum can't
    // be formed by negating an int literal.
    EXPECT_EQ(parseDeviceNumber("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(parseDeviceNumber("2147483648"), std::nullopt);
}

}  // namespace
