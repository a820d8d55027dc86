// What one camera's reader of the long read shares with the thread that tells what it found.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "capture/longRead/longReadTypes.h"

// One camera's reader and what the calling thread takes from it.
struct LongReadState {
    LongReadRecord record;
    // Events (true) and what is tried (false), waiting to be said; the record's events are those
    // said, with the kernel's lines and OpenCV's warnings the calling thread gave them.
    std::vector<std::pair<Finding, bool>> untold;
    LongReadProgress progress;
    int index = -1;          // the number it is read under now
    int selectTimeouts = 0;  // OpenCV's warnings that named it, sorted by the calling thread
    int selectTimeoutsTold = 0;
    int otherWarnings = 0;
    std::string firstWarning;
};

struct LongReadShared {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<LongReadState> cameras;
};

// Reads camera `k` of `shared` on its own thread until the time is up, a stop is asked, or it
// did not come back; hands each event to the calling thread as it ends. `start` is when the long
// read began, on the world's clock.
void readCameraOn(const LongReadCamera& camera, const LongReadLimits& limits,
                  const LongReadWorld& world, LongReadShared& shared, std::size_t k, double start);
