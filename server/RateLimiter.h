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
    virtual ~RateLimiter() = default;
    // True, and counted, when the address is still within its limit; a refused attempt is not counted.
    virtual bool Allow(const std::string& address) = 0;
};

// Counts in this process's memory: right for a service that runs as one instance.
class LocalRateLimiter final : public RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    // 0 turns the limit off.
    explicit LocalRateLimiter(int perMinute) : perMinute_(perMinute) {}
    bool Allow(const std::string& address) override { return Allow(address, Clock::now()); }
    bool Allow(const std::string& address, Clock::time_point now);

private:
    void ForgetIdle(Clock::time_point now);

    int perMinute_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<Clock::time_point>> recent_;
    size_t callsSinceSweep_ = 0;
};

}  // namespace top10
