/*
 * Polling helpers: WaitUntil tests a condition at a fixed interval until it holds or a deadline
 * passes, and HoldsFor reuses it with the condition negated.
 */
#include "tests/common/Wait.h"

#include <thread>

namespace kit {

bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit,
               std::chrono::milliseconds interval) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (ready()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        Sleep(interval);
    }
}

bool HoldsFor(const std::function<bool()>& holds, std::chrono::milliseconds span) {
    // True only when the negation never held, so holds was true at every poll through span.
    return !WaitUntil([&] { return !holds(); }, span);
}

void Sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace kit
