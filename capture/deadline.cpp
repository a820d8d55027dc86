// Runs camera work on a thread of its own, waited for until a deadline.
#include "capture/deadline.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <future>
#include <memory>
#include <thread>

namespace {

std::atomic<int> underway{0};

}  // namespace

bool finishWithin(std::chrono::milliseconds limit, std::function<void()> work) {
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> done = ended->get_future();
    ++underway;
    std::thread([work = std::move(work), ended] {
        try {
            work();
            ended->set_value();
        } catch (...) {
            ended->set_exception(std::current_exception());
        }
        --underway;
    }).detach();
    if (done.wait_for(limit) == std::future_status::timeout) return false;
    done.get();  // what the work raised, the caller's to report
    return true;
}

int leaveProcess(int status) {
    // Everything the tool writes is flushed line by line; nothing is lost by ending here.
    if (underway.load() > 0) std::_Exit(status);
    return status;
}
