// The record of one flight: what it takes to fly it again with the flight's rules. The random source's
// state when the flight started, the player's inputs of every pass, the pauses and cheats and where they
// fell, and the camera's position every few passes. Written as a versioned binary form compressed with
// zlib; read back with firm limits, since the service reads records sent by anyone.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/support/Random.h"

namespace record {

inline constexpr uint8_t kRecordVersion = 1;
// A checkpoint after the position check of every 30th pass: one second of flight.
inline constexpr uint32_t kCheckpointInterval = 30;
// Two hours at the game's 30 passes a second; longer flights are not taken.
inline constexpr uint32_t kMaxPasses = 216000;
inline constexpr uint32_t kMaxEvents = 4096;
// The compressed form and what it may unpack to.
inline constexpr size_t kMaxRecordBytes = 192 * 1024;
inline constexpr size_t kMaxUnpackedBytes = 4 * 1024 * 1024;

struct PassInput {
    // The camera's turn after the mouse turned it, at the start of the pass (degrees).
    float Pitch = 0.0f, Yaw = 0.0f, Roll = 0.0f;
    int32_t FramesPerSecond = 0;  // the reading the frame-rate rule used
    bool ThrottleUp = false, ThrottleDown = false;
    bool Crashed = false;  // the camera was found outside the tunnel in this pass's position check
    bool operator==(const PassInput&) const = default;
};

enum class EventKind : uint8_t { Pause = 0, Cheat = 1 };
struct FlightEvent {
    uint32_t Pass = 0;  // the pass it fell in, from 0
    EventKind Kind = EventKind::Pause;
    uint8_t Cheat = 0;  // index into the rules' cheat codes
    bool operator==(const FlightEvent&) const = default;
};

struct Checkpoint {
    float X = 0.0f, Y = 0.0f, Z = 0.0f;
    bool operator==(const Checkpoint&) const = default;
};

struct FlightRecord {
    RandomState Random;
    std::vector<PassInput> Passes;
    std::vector<FlightEvent> Events;       // in the order of their passes
    std::vector<Checkpoint> Checkpoints;   // entry i after pass (i + 1) * kCheckpointInterval - 1
    bool operator==(const FlightRecord&) const = default;
};

// The compressed binary form.
std::string EncodeRecord(const FlightRecord& record);

enum class ReadProblem { None, TooLarge, NotARecord, UnknownVersion, Corrupt, TooLong };
struct ReadResult {
    std::optional<FlightRecord> record;
    ReadProblem problem = ReadProblem::None;
};
// Reads the compressed form back; never allocates more than the limits above allow.
ReadResult DecodeRecord(std::string_view bytes);

}  // namespace record
