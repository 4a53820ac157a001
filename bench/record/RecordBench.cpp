// The flight record's size and the CPU time top10d spends reading and flying it again. The flights are
// flown by the scripted pilot: a steady one (throttle mostly down) and a fast one (full throttle, a new
// ring nearly every pass, the dearest passes to fly again). The speed grows with the points, so no
// pilot keeps the plane in the tunnel for ten minutes; the figures for a ten-minute flight (18,000
// passes) are the measured ones per pass times 18,000. Yardstick: the pilot's own flight of the same
// passes (the rules alone, as the game's frame loop runs them), timed in the same run.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "common/record/FlightReplay.h"
#include "common/record/SimulatedFlight.h"

namespace {
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

constexpr double kTenMinutes = 18000.0;

bool Measure(const char* what, record::PilotScript script, int rounds) {
    // The longest of a few flights: each seed is another tunnel.
    record::SimulatedFlight flight;
    double flySeconds = 0;
    for (uint64_t seed = 1; seed <= 5; ++seed) {
        script.seed = seed;
        double start = CpuSeconds();
        record::SimulatedFlight f = record::FlySimulatedFlight(script);
        double took = CpuSeconds() - start;
        if (f.record.Passes.size() > flight.record.Passes.size()) flight = std::move(f), flySeconds = took;
    }
    const double passes = double(flight.record.Passes.size());
    const std::string bytes = record::EncodeRecord(flight.record);
    double best = 1e9;
    record::ReplayResult result;
    for (int i = 0; i < rounds; ++i) {
        double start = CpuSeconds();
        record::ReadResult read = record::DecodeRecord(bytes);
        result = record::VerifyFlight(*read.record, flight.points);
        double took = CpuSeconds() - start;
        if (took < best) best = took;
    }
    std::printf("%s flight: %.0f passes (%.1f min), %d points, %s\n", what, passes, passes / 1800.0, flight.points,
                result.Valid() ? "verified" : "REFUSED");
    std::printf("  record: %zu bytes, %.2f bytes per pass -> %.1f KB for 10 minutes (goal: at most 60 KB)\n",
                bytes.size(), double(bytes.size()) / passes, double(bytes.size()) / passes * kTenMinutes / 1024.0);
    std::printf("  verify (read + fly again): %.2f ms CPU (best of %d), %.2f us per pass -> %.1f ms for 10 minutes "
                "(goal: under 50 ms)\n",
                best * 1e3, rounds, best / passes * 1e6, best / passes * kTenMinutes * 1e3);
    std::printf("  yardstick, the pilot flying it: %.2f ms CPU; verify / yardstick = %.2f\n", flySeconds * 1e3,
                best / flySeconds);
    return result.Valid();
}
}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    record::PilotScript steady;
    steady.intoTheWallFrom = record::kMaxPasses;
    record::PilotScript fast = steady;
    fast.fullThrottle = true;
    bool ok = Measure("steady", steady, rounds);
    ok = Measure("fast", fast, rounds) && ok;
    return ok ? 0 : 1;
}
