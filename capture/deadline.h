// Work on a camera that may never come back, waited for only so long.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "capture/cameraPlatform.h"

// Runs `work` on a thread of its own and waits for it at most `limit`. False when it has not
// ended by then: it goes on in the background, and must own everything it touches.
bool finishWithin(std::chrono::milliseconds limit, std::function<void()> work);

// What `read` gives, run on the camera's thread of its own and waited for at most `limit`; a
// result with `finished` false when it has not ended by then (it may still hold the camera).
template <typename Result>
Result readWithinLimit(std::chrono::milliseconds limit, std::function<Result()> read) {
    auto result = std::make_shared<Result>();
    const bool finished =
        finishWithin(limit, [result, read] { onCameraThread([&] { *result = read(); }); });
    if (finished) return *result;
    Result late;
    late.finished = false;
    return late;
}

// Ends the process with `status` at once when such a work is still under way (the library's own
// clean-up at exit would wait for its device for ever); otherwise returns `status`.
int leaveProcess(int status);
