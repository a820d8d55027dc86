// Work on a camera that may never come back, waited for only so long.
#pragma once

#include <chrono>
#include <functional>

// Runs `work` on a thread of its own and waits for it at most `limit`. False when it has not
// ended by then: it goes on in the background, and must own everything it touches.
bool finishWithin(std::chrono::milliseconds limit, std::function<void()> work);

// Ends the process with `status` at once when such a work is still under way (the library's own
// clean-up at exit would wait for its device for ever); otherwise returns `status`.
int leaveProcess(int status);
