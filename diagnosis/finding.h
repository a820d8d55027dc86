// What the tool found about a camera, as data: the words are made from it at the edge.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <opencv2/core/types.hpp>
#include <string>
#include <vector>

// The figures of a finding, by name, in the order they were measured.
using Facts = nlohmann::ordered_json;

// One thing found, with a stable identifier ("open.in-use", "picture.black") and the figures
// it was judged by. Outside text in the figures (names from the kernel, library errors) is
// kept as it came; whoever shows it makes it printable.
struct Finding {
    std::string id;
    Facts facts = Facts::object();
};

using Findings = std::vector<Finding>;

// Tells a finding as soon as it is made.
using Tell = std::function<void(Finding)>;

// {"width": 640, "height": 480}
inline Facts sizeFacts(cv::Size size) {
    Facts facts = Facts::object();
    facts["width"] = size.width;
    facts["height"] = size.height;
    return facts;
}
