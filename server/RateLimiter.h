// At most so many submissions per address within any sixty seconds.
#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace top10 {

class RateLimiter {
public:
    virtual ~RateLimiter() = default;
    // True, and counted, when the address is still within its limit; a refused attempt is not counted.
    // The caller passes the address as AddressKey gives it.
    virtual bool Allow(const std::string& address) = 0;
};

// Counts in this process's memory: right for a service that runs as one instance. Its memory is bounded:
// an address quiet for a minute is forgotten, and at most maxAddresses are counted at once. While that
// many addresses have all sent within the last minute, a new one is refused rather than let through
// uncounted: a flood from many addresses must not reach the database unchecked.
class LocalRateLimiter final : public RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t kDefaultMaxAddresses = 200000;
    // 0 turns the limit off.
    explicit LocalRateLimiter(int perMinute, size_t maxAddresses = kDefaultMaxAddresses)
        : perMinute_(perMinute), maxAddresses_(maxAddresses) {}
    bool Allow(const std::string& address) override { return Allow(address, Clock::now()); }
    bool Allow(const std::string& address, Clock::time_point now);
    size_t CountedAddresses();

private:
    void ForgetIdle(Clock::time_point now);

    int perMinute_;
    size_t maxAddresses_;
    std::mutex mutex_;
    // Times of the recent submissions, oldest first, in milliseconds of the steady clock.
    std::unordered_map<std::string, std::vector<int64_t>> recent_;
    Clock::time_point nextSweep_{};
};

}  // namespace top10
