// Notes Ctrl+C and SIGTERM in a flag that the long read looks at between reads.
#include "capture/longRead/stopSignals.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t noted = 0;

using Handler = void (*)(int);
Handler before[2] = {SIG_DFL, SIG_DFL};
const int watched[2] = {SIGINT, SIGTERM};

extern "C" void noteStop(int signal) { noted = signal; }

}  // namespace

void watchStopSignals() {
    noted = 0;
    for (int i = 0; i < 2; ++i) {
        before[i] = std::signal(watched[i], noteStop);
        if (before[i] == SIG_IGN) std::signal(watched[i], SIG_IGN);
    }
}

int stopSignal() { return noted; }

void unwatchStopSignals() {
    for (int i = 0; i < 2; ++i) std::signal(watched[i], before[i]);
}
