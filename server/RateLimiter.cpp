#include "server/RateLimiter.h"

#include <malloc.h>

#include <algorithm>

namespace top10 {
namespace {
constexpr int64_t kWindowMs = 60000;

int64_t Millis(LocalRateLimiter::Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}
}  // namespace

bool LocalRateLimiter::Allow(const std::string& address, Clock::time_point now) {
    if (perMinute_ <= 0) return true;
    const int64_t ms = Millis(now);
    std::lock_guard lock(mutex_);
    if (now >= nextSweep_) ForgetIdle(now);
    auto it = recent_.find(address);
    if (it == recent_.end()) {
        if (recent_.size() >= maxAddresses_) {
            ForgetIdle(now);
            if (recent_.size() >= maxAddresses_) return false;
        }
        it = recent_.emplace(address, std::vector<int64_t>()).first;
    }
    std::vector<int64_t>& times = it->second;
    times.erase(times.begin(), std::find_if(times.begin(), times.end(), [&](int64_t t) { return ms - t < kWindowMs; }));
    if (times.size() >= size_t(perMinute_)) return false;
    times.push_back(ms);
    return true;
}

size_t LocalRateLimiter::CountedAddresses() {
    std::lock_guard lock(mutex_);
    return recent_.size();
}

// Drops every address quiet for a minute and gives the memory back; runs every ten seconds at most, and
// when the table is full.
void LocalRateLimiter::ForgetIdle(Clock::time_point now) {
    const int64_t ms = Millis(now);
    nextSweep_ = now + std::chrono::seconds(10);
    size_t before = recent_.size();
    for (auto it = recent_.begin(); it != recent_.end();) {
        if (it->second.empty() || ms - it->second.back() >= kWindowMs)
            it = recent_.erase(it);
        else
            ++it;
    }
    // A map shrunk by much keeps its buckets unless asked.
    if (recent_.size() < before / 2) {
        recent_.rehash(0);
        malloc_trim(0);
    }
}

}  // namespace top10
