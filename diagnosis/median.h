// The median the checks tell and the page draws: one rule, so that a figure said is the one
// drawn.
#pragma once

#include <algorithm>
#include <vector>

// The middle of `values`; of an even count, the upper of the two in the middle; -1 when there
// are none.
inline double median(std::vector<double> values) {
    if (values.empty()) return -1;
    const auto middle = values.begin() + static_cast<long>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}
