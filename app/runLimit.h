// The bound on a whole run (--time-limit): once it passes, what the run has is written and the
// process ends with a status of its own, whatever the camera is doing.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

struct RunLimit {
    std::mutex lock;  // held by the run while it changes what the limit would write
    std::condition_variable ended;
    bool over = false;  // the run ended by itself, or the limit passed
    bool reached = false;
    std::thread watcher;
};

// After `seconds`, unless the run ended first, calls `atLimit` on a thread of its own with
// `lock` held, so that the run can neither change nor write what it has meanwhile. `atLimit`
// ends the process outside tests.
void startRunLimit(RunLimit& limit, double seconds, std::function<void()> atLimit);

// Runs `change` under the limit's lock: what the limit would write stays whole.
void underLimit(RunLimit& limit, const std::function<void()>& change);

// The run ends by itself: the watcher is stopped. False when the limit passed first, and the
// run's ending was written already.
bool endBeforeLimit(RunLimit& limit);
