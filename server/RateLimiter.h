// At most so many submissions per address within any sixty seconds.
#pragma once
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace top10 {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    // 0 turns the limit off.
    explicit RateLimiter(int perMinute) : perMinute_(perMinute) {}
    // True, and counted, when the address is still within its limit; a refused attempt is not counted.
    bool Allow(const std::string& address, Clock::time_point now = Clock::now());

private:
    void ForgetIdle(Clock::time_point now);

    int perMinute_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<Clock::time_point>> recent_;
    size_t callsSinceSweep_ = 0;
};

}  // namespace top10
