// Reads the modes of --mode, strictly: what is not understood is refused, not guessed at.
#include "app/modeText.h"

#include <regex>

namespace {

constexpr int largestSide = 16384;
constexpr double fastestRate = 1000;

std::optional<CameraMode> parseMode(const std::string& text) {
    static const std::regex mode(
        R"(([1-9][0-9]{0,4})x([1-9][0-9]{0,4})(@([0-9]{1,4})(\.([0-9]{1,3}))?)?(:([A-Za-z0-9][A-Za-z0-9 ]{0,3}))?)");
    std::smatch parts;
    if (!std::regex_match(text, parts, mode)) return std::nullopt;
    CameraMode parsed;
    parsed.size = cv::Size(std::stoi(parts[1]), std::stoi(parts[2]));
    if (parsed.size.width > largestSide || parsed.size.height > largestSide) return std::nullopt;
    if (parts[4].matched) {
        // By the digits, whatever the locale's decimal point.
        const std::string fraction = parts[6].str() + std::string(3 - parts[6].length(), '0');
        parsed.fps = std::stoi(parts[4]) + std::stoi(fraction) / 1000.0;
        if (parsed.fps <= 0 || parsed.fps > fastestRate) return std::nullopt;
    }
    if (parts[8].matched) {
        // As the tool names formats, without the blanks that pad some codes ("Y16 ").
        parsed.fourcc = parts[8];
        parsed.fourcc.erase(parsed.fourcc.find_last_not_of(' ') + 1);
        parsed.setFourcc = true;
    }
    return parsed;
}

}  // namespace

std::optional<std::vector<CameraMode>> parseModes(const std::string& text) {
    std::vector<CameraMode> modes;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // At the last mode `comma` is npos, and substr cuts the huge count to the text's end.
        // Empty text or a trailing comma yields an empty piece, which parseMode refuses, and with
        // it the whole list.
        const std::optional<CameraMode> mode = parseMode(text.substr(start, comma - start));
        if (!mode) return std::nullopt;
        modes.push_back(*mode);
        if (comma == std::string::npos) return modes;
        start = comma + 1;
    }
}
