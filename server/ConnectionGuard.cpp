#include "server/ConnectionGuard.h"

#include <sys/socket.h>

namespace top10 {

bool ConnectionGuard::MayConnect(const std::string& key) {
    if (perAddress_ == 0 || key == exempt_) return true;
    std::lock_guard lock(mutex_);
    auto it = perKey_.find(key);
    return it == perKey_.end() || it->second < perAddress_;
}

ConnectionGuard::Connection* ConnectionGuard::Opened(std::string key, int fd, Clock::time_point now) {
    auto* connection = new Connection{std::move(key), fd, true, now + deadline_};
    std::lock_guard lock(mutex_);
    open_.insert(connection);
    ++perKey_[connection->key];
    return connection;
}

void ConnectionGuard::Closed(Connection* connection) {
    if (!connection) return;
    {
        std::lock_guard lock(mutex_);
        open_.erase(connection);
        auto it = perKey_.find(connection->key);
        if (it != perKey_.end() && --it->second == 0) perKey_.erase(it);
    }
    delete connection;
}

void ConnectionGuard::Received(Connection* connection) {
    if (!connection) return;
    std::lock_guard lock(mutex_);
    connection->reading = false;
}

void ConnectionGuard::Answered(Connection* connection, Clock::time_point now) {
    if (!connection) return;
    std::lock_guard lock(mutex_);
    connection->reading = true;
    connection->deadline = now + deadline_;
}

size_t ConnectionGuard::CutOverdue(Clock::time_point now) {
    size_t cut = 0;
    std::lock_guard lock(mutex_);
    for (Connection* connection : open_) {
        if (!connection->reading || now < connection->deadline) continue;
        ::shutdown(connection->fd, SHUT_RDWR);
        connection->deadline = Clock::time_point::max();
        ++cut;
    }
    return cut;
}

size_t ConnectionGuard::OpenConnections() {
    std::lock_guard lock(mutex_);
    return open_.size();
}

}  // namespace top10
