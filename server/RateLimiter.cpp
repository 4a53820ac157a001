#include "server/RateLimiter.h"

namespace top10 {
namespace {
constexpr auto kWindow = std::chrono::seconds(60);
}

bool LocalRateLimiter::Allow(const std::string& address, Clock::time_point now) {
    if (perMinute_ <= 0) return true;
    std::lock_guard lock(mutex_);
    if (++callsSinceSweep_ >= 4096) ForgetIdle(now);
    auto& times = recent_[address];
    while (!times.empty() && now - times.front() >= kWindow) times.pop_front();
    if (times.size() >= size_t(perMinute_)) return false;
    times.push_back(now);
    return true;
}

// Keeps the map from growing with every address ever seen.
void LocalRateLimiter::ForgetIdle(Clock::time_point now) {
    callsSinceSweep_ = 0;
    for (auto it = recent_.begin(); it != recent_.end();) {
        if (it->second.empty() || now - it->second.back() >= kWindow)
            it = recent_.erase(it);
        else
            ++it;
    }
}

}  // namespace top10
