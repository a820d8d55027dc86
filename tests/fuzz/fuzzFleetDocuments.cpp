// The documents --fleet reads, on any bytes: the input is split into a host's name and up to
// three documents. Each document is read or left out, never both; every host has its row; and
// the page holds no markup but its own, whatever the documents hold.
#include <cctype>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "report/fleetPage.h"
#include "report/fleetSummary.h"
#include "tests/fuzz/fuzzCheck.h"

namespace {

// The tags the page itself writes; anything else would have come from a document.
bool onlyOwnTags(const std::string& page) {
    static const std::set<std::string> own{
        "!DOCTYPE", "html", "head", "meta", "title", "style", "body", "h1", "h2", "p",
        "table", "thead", "tbody", "tr", "th", "td", "span", "br", "ul", "li"};
    for (std::size_t at = page.find('<'); at != std::string::npos; at = page.find('<', at + 1)) {
        std::size_t from = at + 1;
        if (from < page.size() && page[from] == '/') ++from;
        std::size_t end = from;
        while (end < page.size() && (std::isalnum(static_cast<unsigned char>(page[end])) != 0 ||
                                     page[end] == '!')) {
            ++end;
        }
        if (own.count(page.substr(from, end - from)) == 0) return false;
    }
    return true;
}

std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (parts.size() < 3) {
        const std::size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at - from));
        if (at == std::string::npos) break;
        from = at + separator.size();
    }
    return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t line = input.find('\n');
    FleetHost host;
    host.name = input.substr(0, std::min(line, std::size_t{64}));
    if (line != std::string::npos) {
        for (const std::string& text : split(input.substr(line + 1), "\n---\n")) {
            host.documents.push_back({"document.json", text});
        }
    }
    const FleetHost other{"other", {}, "unreachable", false};
    const Facts summary = fleetSummary({host, other});
    REQUIRE(summary["hosts"].size() == 2);
    for (const Facts& row : summary["hosts"]) {
        REQUIRE(!row["cameras"].empty());
        if (row["host"] == host.name) {
            REQUIRE(row["documents"].get<std::size_t>() + summary["rejected"].size() ==
                    host.documents.size());
        }
    }
    const std::string page = fleetPage(summary, "1.0.0");
    REQUIRE(onlyOwnTags(page));
    REQUIRE(page.find("<script") == std::string::npos);
    return 0;
}
