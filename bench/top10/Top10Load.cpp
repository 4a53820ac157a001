// Load client for top10d.
//   top10_load submit URL[,URL...] CLIENTS PER_CLIENT
//                                              signed entries, one keep-alive connection per client, the
//                                              clients spread evenly over the URLs (instances of one
//                                              service); prints throughput and latency percentiles
//   top10_load get URL PATH                    prints the body of one GET
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/top10/ServiceDefaults.h"
#include "common/top10/Top10Wire.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Target {
    std::string host;
    int port = 0;
};

bool ParseUrl(const std::string& url, Target& target) {
    const std::string prefix = "http://";
    if (url.rfind(prefix, 0) != 0) return false;
    std::string rest = url.substr(prefix.size());
    rest = rest.substr(0, rest.find('/'));
    size_t colon = rest.rfind(':');
    if (colon == std::string::npos) return false;
    target.host = rest.substr(0, colon);
    target.port = std::atoi(rest.c_str() + colon + 1);
    return target.port > 0;
}

// Expects ascending input and rounds to the nearest rank: for 10 samples and p 50, 0.5 * 9 + 0.5 =
// 5 picks index 5. An empty vector gives 0.
double Percentile(std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    size_t index = size_t(p / 100.0 * double(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
}

// Runs one thread per client, each with its own connection. Client c uses targets[c % count], so 5
// clients over 2 URLs put 3 on the first and 2 on the second. The elapsed time runs from before
// the first thread starts until all have joined, so connection setup counts toward throughput.
int Submit(const std::vector<Target>& targets, int clients, int perClient) {
    // Sized before any thread starts, and each thread writes only its own slot, so the latency
    // vectors need no lock and never reallocate under a running thread.
    std::vector<std::vector<double>> latencies{size_t(clients)};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    auto start = Clock::now();
    for (int c = 0; c < clients; ++c) {
        // Everything is captured by reference; this holds only because every thread is joined
        // before these locals leave scope.
        threads.emplace_back([&, c] {
            const Target& target = targets[size_t(c) % targets.size()];
            httplib::Client client(target.host, target.port);
            client.set_keep_alive(true);
            client.set_read_timeout(30);
            auto& mine = latencies[size_t(c)];
            mine.reserve(size_t(perClient));
            for (int n = 0; n < perClient; ++n) {
                // Names as long as the game allows, points spread like real scores.
                std::string name = "Bench" + std::to_string(c) + "x" + std::to_string(n);
                // Pads with '.' or truncates, so every name is exactly kMaxNameLength bytes.
                name.resize(top10::kMaxNameLength, '.');
                std::string body = top10::EncodeEntryForm(top10::SignEntry(
                    kTop10SigningKey, name, (c * 7919 + n * 104729) % 5000, std::time(nullptr), top10::MakeNonce()));
                auto t0 = Clock::now();
                auto res = client.Post(std::string(top10::kEntriesPath), body, "application/x-www-form-urlencoded");
                auto t1 = Clock::now();
                // A missing response or any status other than 201 counts as a failure, but its
                // latency is still recorded and counted in the totals.
                if (!res || res->status != 201) ++failures;
                mine.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            }
        });
    }
    for (auto& t : threads) t.join();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    std::printf("submissions %zu clients %d instances %zu failed %d seconds %.2f per_second %.0f\n", all.size(),
                clients, targets.size(), failures.load(), seconds, double(all.size()) / seconds);
    std::printf("latency_ms p50 %.2f p90 %.2f p99 %.2f max %.2f\n", Percentile(all, 50), Percentile(all, 90),
                Percentile(all, 99), all.empty() ? 0.0 : all.back());
    // Exit status 1 when any submission failed, so scripts can tell a clean run.
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Target target;
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "submit" && argc == 5) {
        std::vector<Target> targets;
        std::string urls = argv[2];
        for (size_t start = 0; start <= urls.size();) {
            size_t comma = std::min(urls.find(',', start), urls.size());
            if (!ParseUrl(urls.substr(start, comma - start), target)) {
                targets.clear();
                break;
            }
            targets.push_back(target);
            start = comma + 1;
        }
        // CLIENTS and PER_CLIENT go through atoi, so non-numeric text becomes 0.
        if (!targets.empty()) return Submit(targets, std::atoi(argv[3]), std::atoi(argv[4]));
    }
    if (mode == "get" && argc == 4 && ParseUrl(argv[2], target)) {
        httplib::Client client(target.host, target.port);
        auto res = client.Get(argv[3]);
        // A transport error or any status other than 200 exits 1 with nothing written.
        if (!res || res->status != 200) return 1;
        std::fwrite(res->body.data(), 1, res->body.size(), stdout);
        return 0;
    }
    // Reached for an unknown mode, a wrong argument count or an unparsable URL.
    std::fprintf(stderr, "usage: top10_load submit URL[,URL...] CLIENTS PER_CLIENT | top10_load get URL PATH\n");
    return 2;
}
