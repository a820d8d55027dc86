// Reads the kernel's log records and picks a camera's messages out of them.
#include "diagnosis/kernelLog.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Enough to show what happened; a device that floods the log shows its first messages.
constexpr std::size_t mostLines = 8;
// The kernel's lines are kept this long: longer than a stall and the recovery after it last.
constexpr std::chrono::minutes kernelLinesKept{15};

}  // namespace

std::optional<KernelLine> parseKernelRecord(const std::string& record) {
    // PRIORITY,SEQUENCE,MICROSECONDS,FLAGS[,MORE];MESSAGE
    const std::size_t semicolon = record.find(';');
    if (semicolon == std::string::npos) return std::nullopt;
    const std::string prefix = record.substr(0, semicolon);
    std::size_t field = 0;
    std::size_t from = 0;
    long long microseconds = -1;
    while (field < 3) {
        const std::size_t comma = prefix.find(',', from);
        if (comma == std::string::npos) return std::nullopt;
        const std::string value = prefix.substr(from, comma - from);
        if (value.empty() || value.size() > 18 ||
            value.find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        if (field == 2) microseconds = std::strtoll(value.c_str(), nullptr, 10);
        from = comma + 1;
        ++field;
    }
    KernelLine line;
    line.at = std::chrono::microseconds(microseconds);
    const std::size_t end = record.find('\n', semicolon + 1);
    line.text = record.substr(semicolon + 1,
                              end == std::string::npos ? std::string::npos : end - semicolon - 1);
    return line;
}

void forgetKernelLinesBefore(KernelLog& log, std::chrono::microseconds moment) {
    const auto kept = std::find_if(log.lines.begin(), log.lines.end(),
                                   [moment](const KernelLine& line) { return line.at >= moment; });
    log.lines.erase(log.lines.begin(), kept);
}

void forgetOldKernelLines(KernelLog& log, std::chrono::microseconds now) {
    forgetKernelLinesBefore(log, now - kernelLinesKept);
}

std::vector<std::string> linesAbout(const std::vector<KernelLine>& lines,
                                    const std::vector<std::string>& names,
                                    std::chrono::microseconds from, std::chrono::microseconds to) {
    std::vector<std::string> about;
    std::string last;
    int repeats = 0;
    const auto endRepeats = [&] {
        if (repeats > 0) about.back() += " (" + std::to_string(repeats + 1) + " times)";
        repeats = 0;
    };
    for (const KernelLine& line : lines) {
        if (line.at < from || line.at > to) continue;
        const bool named = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
            return !name.empty() && line.text.find(name) != std::string::npos;
        });
        if (!named) continue;
        // A line said again at once (a transfer error per buffer) is said once, with its count.
        if (!about.empty() && line.text == last) {
            ++repeats;
            continue;
        }
        endRepeats();
        if (about.size() == mostLines) break;
        about.push_back(line.text);
        last = line.text;
    }
    endRepeats();
    return about;
}
