#include "server/FlightVerifier.h"

#include <cstdio>

#include "common/record/FlightReplay.h"
#include "common/top10/Top10Wire.h"

namespace top10 {
namespace {
static_assert(record::kMaxRecordBytes == kMaxFlightBytes, "the wire carries records of the size the reader takes");

const char* ReadProblemName(record::ReadProblem p) {
    switch (p) {
        case record::ReadProblem::None: return "none";
        case record::ReadProblem::TooLarge: return "record too large";
        case record::ReadProblem::NotARecord: return "not a flight record";
        case record::ReadProblem::UnknownVersion: return "unknown record version";
        case record::ReadProblem::Corrupt: return "record corrupt";
        case record::ReadProblem::TooLong: return "flight too long";
    }
    return "?";
}

const char* ReplayProblemName(record::ReplayProblem p) {
    switch (p) {
        case record::ReplayProblem::None: return "none";
        case record::ReplayProblem::CheckpointOff: return "checkpoint beyond tolerance";
        case record::ReplayProblem::CrashDiffers: return "crash where the rules see none (or none where they see one)";
        case record::ReplayProblem::Cheated: return "cheat typed";
        case record::ReplayProblem::PassesAfterEnd: return "passes after the last life";
        case record::ReplayProblem::LivesLeft: return "lives left at the end";
        case record::ReplayProblem::LowFrameRate: return "too many frames under 28 FPS";
        case record::ReplayProblem::PointsDiffer: return "points differ";
    }
    return "?";
}

FlightVerdict Refused(std::string reason, std::string detail) {
    FlightVerdict v;
    v.reason = std::move(reason);
    v.detail = std::move(detail);
    return v;
}
}  // namespace

FlightVerdict CheckFlight(std::string_view flight, int64_t points, bool acceptUnverified) {
    if (flight.empty()) {
        if (!acceptUnverified) return Refused(kReasonFlightMissing, "no flight record");
        FlightVerdict v;
        v.accepted = true;
        return v;
    }
    record::ReadResult read = record::DecodeRecord(flight);
    if (!read.record) return Refused(kReasonFlightInvalid, ReadProblemName(read.problem));
    record::ReplayResult replay = record::VerifyFlight(*read.record, int32_t(points));
    if (!replay.Valid())
        return Refused(kReasonFlightInvalid, std::string(ReplayProblemName(replay.problem)) + " at pass " +
                                                 std::to_string(replay.passes) + " (" +
                                                 std::to_string(replay.points) + " points flown)");
    FlightVerdict v;
    v.accepted = true;
    v.flightSeconds = int32_t(record::FlightSeconds(replay.passes));
    char gap[32];
    std::snprintf(gap, sizeof gap, "%.6f", double(replay.largestGap));
    v.detail = "flown again: " + std::to_string(replay.passes) + " passes, " + std::to_string(replay.points) +
               " points, largest checkpoint gap " + gap;
    return v;
}

}  // namespace top10
