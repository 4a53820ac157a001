// The high-score service over HTTP: the table as text and as a page, signed submissions, a health check.
#pragma once
#include <memory>
#include <string>

#include "server/EntryStore.h"

namespace top10 {

struct ServiceOptions {
    std::string host = "127.0.0.1";
    int port = 47310;  // 0 picks a free port
    std::string key;   // the signing key the game shares
    int submissionsPerMinute = 10;  // per address; 0 turns the limit off
    // Every keep-alive connection holds one worker while it is open.
    int workers = 128;
    // Requests from this address carry the player's address in X-Forwarded-For (a TLS proxy in front).
    std::string trustedProxy;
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
