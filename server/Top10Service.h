// The high-score service over HTTP (libmicrohttpd): the table as text and as a page, signed submissions,
// a health check.
#pragma once
#include <memory>
#include <string>

#include "server/EntryStore.h"

namespace top10 {

struct ServiceOptions {
    std::string host = "127.0.0.1";
    int port = 47310;  // 0 picks a free port
    std::string key;   // the signing key the game shares
    int submissionsPerMinute = 10;  // per address (an IPv6 address by its /64); 0 turns the limit off
    // Requests from this address carry the player's address in X-Forwarded-For (a TLS proxy in front).
    std::string trustedProxy;
    // Threads that serve the connections, each waiting on all of its connections at once (epoll): an open
    // connection costs a little memory, not a thread.
    int threads = 2;
    int maxConnections = 4096;
    // Connections open at once from one address (the trusted proxy excepted).
    int maxConnectionsPerAddress = 32;
    // From a connection's opening, or its last answer, until its next request is read whole.
    int requestDeadlineSeconds = 10;
    // Entries without a flight to fly again are taken too, marked unverified on the page.
    bool acceptUnverified = false;
};

class Top10Service {
public:
    Top10Service(EntryStore& store, ServiceOptions options);
    ~Top10Service();

    // Opens the listening socket; after it Port() is the real port.
    bool Bind(std::string& error);
    int Port() const;
    // Serves until Stop(); returns once the connections are done and every queued entry is written.
    void Serve();
    // Safe from any thread.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// One line to stderr with a time stamp; lines from different threads never mix.
void LogLine(const std::string& line);

}  // namespace top10
