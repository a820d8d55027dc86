// A watcher thread that ends the run at its limit.
#include "app/runLimit.h"

#include <chrono>

// Starts a thread that sleeps until the run ends or the time is up; `limit` is captured by
// reference and must outlive it.
void startRunLimit(RunLimit& limit, double seconds, std::function<void()> atLimit) {
    limit.watcher = std::thread([&limit, seconds, atLimit = std::move(atLimit)] {
        std::unique_lock<std::mutex> held(limit.lock);
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // True means `over` was set first; a spurious wake-up just waits again.
        if (limit.ended.wait_until(held, until, [&] { return limit.over; })) return;
        limit.over = true;
        limit.reached = true;
        atLimit();
    });
}

void underLimit(RunLimit& limit, const std::function<void()>& change) {
    const std::lock_guard<std::mutex> held(limit.lock);
    change();
}

bool endBeforeLimit(RunLimit& limit) {
    // No watcher was started, so no limit can have passed.
    if (!limit.watcher.joinable()) return true;
    {
        const std::lock_guard<std::mutex> held(limit.lock);
        limit.over = true;
    }
    limit.ended.notify_all();
    // After the join, `reached` can be read without the lock.
    limit.watcher.join();
    return !limit.reached;
}
