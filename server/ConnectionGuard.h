// Keeps open connections from costing the service: at most so many from one address, and a deadline for
// each request from the moment the connection is free for it (opened, or the last answer sent) until the
// request is read whole. A client that sends its request a byte at a time, or not at all, loses its
// connection at the deadline however busy it keeps it.
#pragma once
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace top10 {

class ConnectionGuard {
public:
    using Clock = std::chrono::steady_clock;
    struct Connection {
        std::string key;  // the address as AddressKey gives it
        int fd = -1;
        bool reading = true;  // between requests or inside one, not yet read whole
        Clock::time_point deadline;
    };

    // exempt: an address without a per-address cap (the trusted proxy, which carries everyone).
    ConnectionGuard(size_t perAddress, Clock::duration requestDeadline, std::string exempt)
        : perAddress_(perAddress), deadline_(requestDeadline), exempt_(std::move(exempt)) {}

    // Whether one more connection from this address may be taken.
    bool MayConnect(const std::string& key);
    Connection* Opened(std::string key, int fd, Clock::time_point now = Clock::now());
    // Only after this the socket may be closed: a cut never reaches a socket number given out again.
    void Closed(Connection* connection);
    // The request is read whole: no deadline while it is answered.
    void Received(Connection* connection);
    // The answer is sent; the next request's time starts.
    void Answered(Connection* connection, Clock::time_point now = Clock::now());
    // Shuts down the sockets of connections past their deadline (the server then closes them); how many.
    size_t CutOverdue(Clock::time_point now = Clock::now());

    size_t OpenConnections();

private:
    size_t perAddress_;
    Clock::duration deadline_;
    std::string exempt_;
    std::mutex mutex_;
    std::unordered_set<Connection*> open_;
    std::unordered_map<std::string, size_t> perKey_;
};

}  // namespace top10
