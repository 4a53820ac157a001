/*
 * Tests the record's form and its replay. A scripted flight is written, read back and replayed to
 * its points, and hand-built payloads, framed and varint-coded here, must each be refused with the
 * stated problem. Records that go on past their last life or stop with lives left must be refused
 * by the replay.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <limits>

#include "common/record/FlightRecord.h"
#include "common/record/FlightReplay.h"
#include "common/record/SimulatedFlight.h"

namespace {

record::SimulatedFlight PilotFlight() {
    record::PilotScript script;
    script.seed = 7;
    script.intoTheWallFrom = 900;
    // The pauses give the record events to encode; the replay's pause hook ignores them.
    script.pausesAt = {10, 500};
    return record::FlySimulatedFlight(script);
}

// The record's framing around a payload of our own making.
std::string Framed(const std::string& payload) {
    // compressBound gives a buffer large enough for any input, then compress2 sets size to the
    // bytes written and the string is cut to that size.
    uLongf size = compressBound(uLong(payload.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(payload.data()),
              uLong(payload.size()), 9);
    packed.resize(size);
    // The framing is the four magic bytes and the version byte, followed by the zlib data.
    return std::string("SKFR") + char(record::kRecordVersion) + packed;
}

std::string Varint(uint64_t v) {
    // Seven bits at a time, lowest first, with the high bit marking that more bytes follow: 300 is
    // written as 0xAC 0x02.
    std::string out;
    while (v >= 0x80) out += char(uint8_t(v) | 0x80), v >>= 7;
    return out + char(uint8_t(v));
}

}  // namespace

TEST(FlightRecordForm, ReadsBackWhatWasWrittenAndTheFlightFliesAgainToItsPoints) {
    record::SimulatedFlight flight = PilotFlight();
    // The replay refuses a record that ends with lives left, so the pilot must have flown into the
    // wall until its lives ran out.
    ASSERT_EQ(flight.lives, 0);
    std::string bytes = record::EncodeRecord(flight.record);
    record::ReadResult read = record::DecodeRecord(bytes);
    ASSERT_TRUE(read.record);
    EXPECT_EQ(*read.record, flight.record);
    record::ReplayResult replay = record::VerifyFlight(*read.record, flight.points);
    EXPECT_TRUE(replay.Valid());
    EXPECT_EQ(replay.points, flight.points);
    // With no lives left, livesLost is the whole start count, which the test takes to be ten.
    EXPECT_EQ(replay.livesLost, 10);
    EXPECT_EQ(replay.passes, flight.record.Passes.size());
    EXPECT_EQ(replay.largestGap, 0.0f);  // the pilot flies on the rules' own camera
}

TEST(FlightRecordForm, HostileRecordsAreRefusedWithoutBeingUnpackedOrFlown) {
    const std::string honest = record::EncodeRecord(PilotFlight().record);
    std::string header;
    for (int i = 0; i < 16; ++i) header += char(i);  // seed and draws
    // The bit pattern of a quiet NaN as four raw bytes.
    const std::string nan = [] {
        float f = std::numeric_limits<float>::quiet_NaN();
        std::string s(4, '\0');
        std::memcpy(s.data(), &f, 4);
        return s;
    }();
    // One pass whose pitch comes in full: flags 0, pitch code 0xFF, yaw code 0, the literal in its stream.
    auto onePass = [&](const std::string& literal) {
        std::string p = header + Varint(1) + Varint(0) + Varint(0);
        for (const std::string& stream : {std::string(1, '\0'), std::string(1, '\xFF'), std::string(1, '\0'), literal,
                                          std::string(), std::string(), std::string()})
            p += Varint(stream.size()) + stream;
        return p;
    };
    struct Case {
        const char* what;
        std::string bytes;
        record::ReadProblem problem;
    };
    // Each oversize case aims at one limit: the sent size, the unpacked size of a zlib stream of
    // zeros that packs small, a pass count of 2 to the 40th, and a stream length of 2 to the 30th
    // that the payload cannot hold.
    const std::vector<Case> cases = {
        {"empty", "", record::ReadProblem::NotARecord},
        {"another format", "PK\x03\x04 not a record at all", record::ReadProblem::NotARecord},
        {"a later version", "SKFR\x02" + honest.substr(5), record::ReadProblem::UnknownVersion},
        {"truncated", honest.substr(0, honest.size() / 2), record::ReadProblem::Corrupt},
        {"bytes after the end", honest + "xx", record::ReadProblem::Corrupt},
        {"too large to be sent", std::string(record::kMaxRecordBytes + 1, 'S'), record::ReadProblem::TooLarge},
        {"a zlib bomb", Framed(std::string(2 * record::kMaxUnpackedBytes, '\0')), record::ReadProblem::TooLarge},
        {"a huge pass count", Framed(header + Varint(uint64_t(1) << 40) + Varint(0) + Varint(0)),
         record::ReadProblem::TooLong},
        {"counts the streams do not hold", Framed(header + Varint(100000) + Varint(0) + Varint(3333) + Varint(5)),
         record::ReadProblem::Corrupt},
        {"a stream longer than the payload", Framed(header + Varint(0) + Varint(0) + Varint(0) + Varint(1u << 30)),
         record::ReadProblem::Corrupt},
        {"a NaN angle", Framed(onePass(nan)), record::ReadProblem::Corrupt},
        {"an infinite angle", Framed(onePass(std::string("\x00\x00\x80\x7F", 4))), record::ReadProblem::Corrupt},
    };
    // This control case shows the same framing with a finite angle is read, so the NaN and
    // infinite cases fail on the angle alone.
    ASSERT_EQ(record::DecodeRecord(Framed(onePass(std::string("\x00\x00\x80\x3F", 4)))).problem,
              record::ReadProblem::None);  // the same pass with a pitch of 1.0 is read
    // Streaming c.what names the failing case in the test output.
    for (const Case& c : cases) EXPECT_EQ(record::DecodeRecord(c.bytes).problem, c.problem) << c.what;
}

TEST(FlightReplay, AFlightThatGoesOnAfterItsLastLifeOrEndsWithLivesLeftIsRefused) {
    record::SimulatedFlight flight = PilotFlight();
    record::FlightRecord longer = flight.record;
    // Repeating the last pass adds a pass after the one that lost the final life.
    longer.Passes.push_back(longer.Passes.back());
    EXPECT_EQ(record::ReplayFlight(longer).problem, record::ReplayProblem::PassesAfterEnd);

    record::PilotScript stopped;
    stopped.seed = 7;
    // 200 passes end well before the default wall pass of 600, so lives remain; the assertion
    // below guards that premise.
    stopped.maxPasses = 200;
    record::SimulatedFlight early = record::FlySimulatedFlight(stopped);
    ASSERT_GT(early.lives, 0);
    EXPECT_EQ(record::ReplayFlight(early.record).problem, record::ReplayProblem::LivesLeft);
}
