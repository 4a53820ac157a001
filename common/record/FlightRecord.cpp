/*
 * Turns a FlightRecord into a 4-byte magic, a version byte and a zlib-compressed payload, and
 * reads that form back under fixed size and count limits. The payload holds the random state,
 * three counts and seven length-prefixed streams, one per kind of field. Pitch and yaw are
 * predicted from the previous pass's angles after the turn limits. Each is coded as a hit on that
 * prediction, as an index into a move-to-front dictionary of recent turns, or as a literal float.
 * The encoder and decoder must update their dictionaries and kept turn in exactly the same order,
 * or the indices drift apart.
 */
#include "common/record/FlightRecord.h"

#include <zlib.h>

#include <array>
#include <cmath>
#include <cstring>

#include "common/rules/CameraMotion.h"

namespace record {
namespace {

constexpr char kMagic[4] = {'S', 'K', 'F', 'R'};
// Four magic bytes plus one version byte: 5 bytes before the compressed data.
constexpr size_t kHeaderBytes = sizeof kMagic + 1;

// Per pass: a flags byte, then one code for pitch and one for yaw. A code is 0 when the angle is the one the
// turn limits left in the previous pass, 1 to kTurnWords when it is that angle plus one of the turns seen
// lately (the mouse turns by whole steps), and kLiteral when the angle itself follows in full.
enum PassFlag : uint8_t {
    // kNewFrameRate means a zigzag varint delta follows in the frame-rate stream, and kNewRoll
    // means a roll float follows in the literal stream.
    kUp = 1, kDown = 2, kCrashed = 4, kNewFrameRate = 8, kNewRoll = 16,
};
// With 64 dictionary slots, the codes 65 to 254 are never written; the decoder rejects them
// because they exceed the dictionary size.
constexpr uint8_t kLiteral = 0xFF;
constexpr size_t kTurnWords = 64;

// The turns seen lately, the latest first.
class TurnDictionary {
public:
    size_t Size() const { return size_; }
    float At(size_t i) const { return words_[i]; }
    // Moves entry i to the front and shifts entries 0..i-1 back one: [a,b,c] with Use(2) becomes
    // [c,a,b].
    void Use(size_t i) {
        float w = words_[i];
        std::memmove(&words_[1], &words_[0], i * sizeof(float));
        words_[0] = w;
    }
    // Pushes to the front. Once all 64 slots are full, keep is 63, so the oldest entry is dropped.
    void Learn(float w) {
        size_t keep = size_ < kTurnWords ? size_ : kTurnWords - 1;
        std::memmove(&words_[1], &words_[0], keep * sizeof(float));
        words_[0] = w;
        size_ = keep + 1;
    }

private:
    std::array<float, kTurnWords> words_{};
    size_t size_ = 0;
};

// The turn the camera keeps into the next pass: the turn limits of the flight's rules.
struct Turn {
    float Pitch = 0.0f, Yaw = 0.0f, Roll = 0.0f;
};
// The limit test uses the normalised angle, but only a clamp writes ±45; otherwise the raw angle
// is kept. Roll passes through unchanged.
Turn AfterTurnLimits(const PassInput& p) {
    Turn t{p.Pitch, p.Yaw, p.Roll};
    float pitch = rules::NormalisedAngle(t.Pitch), yaw = rules::NormalisedAngle(t.Yaw);
    if (pitch > 45.0f) t.Pitch = 45.0f;
    if (pitch < -45.0f) t.Pitch = -45.0f;
    if (yaw > 45.0f) t.Yaw = 45.0f;
    if (yaw < -45.0f) t.Yaw = -45.0f;
    return t;
}

// Compares bit patterns, so 0.0 and -0.0 differ. A plain == would accept a prediction whose sign
// the decoder then reproduces wrongly.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Writes 7 bits per byte, lowest first, with the top bit marking more bytes: 300 becomes 0xAC
// 0x02.
void PutVarint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out += char(uint8_t(v) | 0x80);
        v >>= 7;
    }
    out += char(uint8_t(v));
}
// Always writes the bit pattern little-endian, whatever the host's byte order.
void PutFloat(std::string& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    for (int i = 0; i < 4; ++i) out += char(uint8_t(bits >> (8 * i)));
}
void PutU64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out += char(uint8_t(v >> (8 * i)));
}
// Maps small values of either sign to small codes: 0→0, -1→1, 1→2, -2→3. UnZigZag inverts it.
uint64_t ZigZag(int64_t v) { return (uint64_t(v) << 1) ^ uint64_t(v >> 63); }
int64_t UnZigZag(uint64_t v) { return int64_t(v >> 1) ^ -int64_t(v & 1); }

// Reads within one stream; any read past its end marks the stream bad and gives zeros.
class Reader {
public:
    explicit Reader(std::string_view data) : data_(data) {}
    bool Ok() const { return ok_; }
    bool AtEnd() const { return pos_ == data_.size(); }
    uint8_t Byte() {
        // Fail moves the position to the end, so every later read fails too. Callers can then
        // check Ok once after a group of reads.
        if (pos_ >= data_.size()) return Fail();
        return uint8_t(data_[pos_++]);
    }
    // Reads at most 10 bytes; a tenth byte that still has its continuation bit set fails.
    uint64_t Varint() {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t b = Byte();
            v |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        return Fail();
    }
    float Float() {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits |= uint32_t(Byte()) << (8 * i);
        float f;
        std::memcpy(&f, &bits, 4);
        // NaN and infinity mark the stream bad, even though the value is still returned.
        if (!std::isfinite(f)) Fail();
        return f;
    }
    uint64_t U64() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= uint64_t(Byte()) << (8 * i);
        return v;
    }
    std::string_view Take(uint64_t n) {
        // Compared against the bytes left rather than pos_ + n, so a huge length cannot overflow
        // the sum.
        if (n > data_.size() - pos_) {
            Fail();
            return {};
        }
        std::string_view part = data_.substr(pos_, n);
        pos_ += n;
        return part;
    }

private:
    uint8_t Fail() {
        ok_ = false;
        pos_ = data_.size();
        return 0;
    }
    std::string_view data_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// The streams of the payload, in this order; columns compress better than rows.
struct Streams {
    // Written in this member order and read back by position, so parts[3] is literals and parts[6]
    // is checkpoints.
    std::string flags, pitch, yaw, literals, frameRates, events, checkpoints;
};

void EncodeAngle(float value, float predicted, TurnDictionary& turns, std::string& codes, std::string& literals) {
    if (SameBits(value, predicted)) {
        codes += char(0);
        return;
    }
    for (size_t i = 0; i < turns.Size(); ++i) {
        if (SameBits(predicted + turns.At(i), value)) {
            codes += char(uint8_t(i + 1));
            turns.Use(i);
            return;
        }
    }
    codes += char(kLiteral);
    PutFloat(literals, value);
    float turn = value - predicted;
    // A turn is learned only when predicted + turn gives back value bit for bit, because the
    // decoder replays that same addition.
    if (std::isfinite(turn) && SameBits(predicted + turn, value)) turns.Learn(turn);
}

bool DecodeAngle(uint8_t code, float predicted, TurnDictionary& turns, Reader& literals, float& value) {
    if (code == 0) {
        value = predicted;
        return true;
    }
    if (code == kLiteral) {
        value = literals.Float();
        float turn = value - predicted;
        // The same learning test as the encoder's, so both dictionaries stay identical.
        if (std::isfinite(turn) && SameBits(predicted + turn, value)) turns.Learn(turn);
        return literals.Ok();
    }
    // Valid codes run from 1 to Size: with three turns known, code 4 is rejected.
    if (size_t(code) > turns.Size()) return false;
    value = predicted + turns.At(code - 1);
    turns.Use(code - 1);
    // Adding a turn can overflow to infinity; such a value is refused.
    return std::isfinite(value);
}

// Uses level 9. An empty result signals failure, which EncodeRecord passes on as an empty record.
std::string Deflate(const std::string& payload) {
    uLongf size = compressBound(uLong(payload.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(payload.data()),
                  uLong(payload.size()), 9) != Z_OK)
        return std::string();
    out.resize(size);
    return out;
}

// Unpacks at most kMaxUnpackedBytes; a stream that would give more is refused, not unpacked.
ReadProblem Inflate(std::string_view packed, std::string& out) {
    // Zero-initialising leaves zalloc, zfree and opaque null, which tells zlib to use its default
    // allocator.
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return ReadProblem::Corrupt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = uInt(packed.size());
    std::array<char, 16384> chunk;
    int status = Z_OK;
    ReadProblem problem = ReadProblem::None;
    // Inflates 16 KiB at a time and checks the running total before appending, so out never grows
    // past kMaxUnpackedBytes.
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_out = uInt(chunk.size());
        status = inflate(&z, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            problem = ReadProblem::Corrupt;
            break;
        }
        size_t produced = chunk.size() - z.avail_out;
        if (out.size() + produced > kMaxUnpackedBytes) {
            problem = ReadProblem::TooLarge;
            break;
        }
        out.append(chunk.data(), produced);
        // With no input left and no output produced, the stream ended before Z_STREAM_END; without
        // this check the loop would never stop.
        if (status == Z_OK && produced == 0 && z.avail_in == 0) {
            problem = ReadProblem::Corrupt;  // cut short
            break;
        }
    }
    if (problem == ReadProblem::None && z.avail_in != 0) problem = ReadProblem::Corrupt;  // bytes after the end
    // Runs on every path after a successful inflateInit, freeing zlib's state.
    inflateEnd(&z);
    return problem;
}

}  // namespace

std::string EncodeRecord(const FlightRecord& record) {
    Streams s;
    TurnDictionary pitchTurns, yawTurns;
    // The decoder starts from the same zero turn and frame rate, so the first pass is predicted
    // identically.
    Turn kept;  // the camera starts unturned
    int32_t frameRate = 0;
    for (const PassInput& p : record.Passes) {
        uint8_t flags = (p.ThrottleUp ? kUp : 0) | (p.ThrottleDown ? kDown : 0) | (p.Crashed ? kCrashed : 0);
        if (p.FramesPerSecond != frameRate) {
            flags |= kNewFrameRate;
            // Stores the change from the previous rate, starting from 0: 0→30 writes ZigZag(30) =
            // 60, and 30→29 writes 1.
            PutVarint(s.frameRates, ZigZag(int64_t(p.FramesPerSecond) - frameRate));
            frameRate = p.FramesPerSecond;
        }
        // Roll goes into the literal stream before this pass's pitch and yaw literals; the decoder
        // reads it in that same order.
        if (!SameBits(p.Roll, kept.Roll)) {
            flags |= kNewRoll;
            PutFloat(s.literals, p.Roll);
        }
        s.flags += char(flags);
        EncodeAngle(p.Pitch, kept.Pitch, pitchTurns, s.pitch, s.literals);
        EncodeAngle(p.Yaw, kept.Yaw, yawTurns, s.yaw, s.literals);
        // Updated only after both angles are coded, matching the decoder, which updates kept after
        // the whole pass.
        kept = AfterTurnLimits(p);
    }
    uint32_t lastPass = 0;
    for (const FlightEvent& e : record.Events) {
        // Stores each pass as the gap from the previous event's pass: events at passes 100 and 130
        // write 100 and 30. Every event takes at least three bytes.
        PutVarint(s.events, e.Pass - lastPass);
        lastPass = e.Pass;
        s.events += char(uint8_t(e.Kind));
        s.events += char(e.Cheat);
    }
    for (const Checkpoint& c : record.Checkpoints) {
        PutFloat(s.checkpoints, c.X);
        PutFloat(s.checkpoints, c.Y);
        PutFloat(s.checkpoints, c.Z);
    }

    std::string payload;
    PutU64(payload, record.Random.Seed);
    PutU64(payload, record.Random.Draws);
    PutVarint(payload, record.Passes.size());
    PutVarint(payload, record.Events.size());
    PutVarint(payload, record.Checkpoints.size());
    // Each stream is prefixed with its length so the decoder can slice it without parsing it.
    for (const std::string* stream : {&s.flags, &s.pitch, &s.yaw, &s.literals, &s.frameRates, &s.events, &s.checkpoints}) {
        PutVarint(payload, stream->size());
        payload += *stream;
    }
    std::string packed = Deflate(payload);
    if (packed.empty()) return std::string();
    return std::string(kMagic, sizeof kMagic) + char(kRecordVersion) + packed;
}

ReadResult DecodeRecord(std::string_view bytes) {
    auto fail = [](ReadProblem p) { return ReadResult{std::nullopt, p}; };
    // The size cap is checked before anything is inflated.
    if (bytes.size() > kMaxRecordBytes) return fail(ReadProblem::TooLarge);
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return fail(ReadProblem::NotARecord);
    if (uint8_t(bytes[sizeof kMagic]) != kRecordVersion) return fail(ReadProblem::UnknownVersion);
    std::string payload;
    if (ReadProblem p = Inflate(bytes.substr(kHeaderBytes), payload); p != ReadProblem::None) return fail(p);

    Reader head(payload);
    FlightRecord record;
    record.Random.Seed = head.U64();
    record.Random.Draws = head.U64();
    uint64_t passes = head.Varint(), events = head.Varint(), checkpoints = head.Varint();
    if (!head.Ok()) return fail(ReadProblem::Corrupt);
    if (passes > kMaxPasses || events > kMaxEvents) return fail(ReadProblem::TooLong);
    // The checkpoint count must be exactly passes / 30: 95 passes need 3.
    if (checkpoints != passes / kCheckpointInterval) return fail(ReadProblem::Corrupt);
    std::string_view parts[7];
    // After the first overrun, Take keeps failing, so every later part is empty and Ok reports it.
    for (std::string_view& part : parts) part = head.Take(head.Varint());
    if (!head.Ok() || !head.AtEnd()) return fail(ReadProblem::Corrupt);
    // Every count is checked against the bytes that hold it before anything is set aside for it.
    if (parts[0].size() != passes || parts[1].size() != passes || parts[2].size() != passes ||
        parts[6].size() != checkpoints * 12)
        return fail(ReadProblem::Corrupt);

    Reader literals(parts[3]), frameRates(parts[4]), eventBytes(parts[5]), checkpointBytes(parts[6]);
    TurnDictionary pitchTurns, yawTurns;
    Turn kept;
    int32_t frameRate = 0;
    record.Passes.reserve(passes);
    for (uint64_t i = 0; i < passes; ++i) {
        PassInput p;
        uint8_t flags = uint8_t(parts[0][i]);
        // Unknown flag bits are rejected.
        if (flags & ~uint8_t(kUp | kDown | kCrashed | kNewFrameRate | kNewRoll)) return fail(ReadProblem::Corrupt);
        p.ThrottleUp = flags & kUp;
        p.ThrottleDown = flags & kDown;
        p.Crashed = flags & kCrashed;
        if (flags & kNewFrameRate) {
            int64_t rate = int64_t(frameRate) + UnZigZag(frameRates.Varint());
            // The sum is taken in 64 bits, so a delta that leaves the int32 range is caught rather
            // than wrapped.
            if (rate < INT32_MIN || rate > INT32_MAX) return fail(ReadProblem::Corrupt);
            frameRate = int32_t(rate);
        }
        p.FramesPerSecond = frameRate;
        p.Roll = (flags & kNewRoll) ? literals.Float() : kept.Roll;
        if (!DecodeAngle(uint8_t(parts[1][i]), kept.Pitch, pitchTurns, literals, p.Pitch) ||
            !DecodeAngle(uint8_t(parts[2][i]), kept.Yaw, yawTurns, literals, p.Yaw) || !literals.Ok() ||
            !frameRates.Ok())
            return fail(ReadProblem::Corrupt);
        record.Passes.push_back(p);
        kept = AfterTurnLimits(p);
    }
    // Leftover literal or frame-rate bytes mean the streams disagree with the flags.
    if (!literals.AtEnd() || !frameRates.AtEnd()) return fail(ReadProblem::Corrupt);

    uint64_t pass = 0;
    // Reserves only when the stream holds at least 3 bytes per claimed event, the smallest an
    // event can be. A count of 4096 with 10 bytes reserves nothing.
    record.Events.reserve(parts[5].size() >= events * 3 ? events : 0);
    for (uint64_t i = 0; i < events; ++i) {
        pass += eventBytes.Varint();
        FlightEvent e;
        uint8_t kind = eventBytes.Byte();
        e.Cheat = eventBytes.Byte();
        // The event's pass must fall inside the flight, and its kind must be Pause or Cheat.
        if (!eventBytes.Ok() || pass >= passes || kind > uint8_t(EventKind::Cheat)) return fail(ReadProblem::Corrupt);
        e.Pass = uint32_t(pass);
        e.Kind = EventKind(kind);
        record.Events.push_back(e);
    }
    if (!eventBytes.AtEnd()) return fail(ReadProblem::Corrupt);

    // The stream size was already checked to be 12 bytes per checkpoint, so a read here fails only
    // on a non-finite float.
    record.Checkpoints.reserve(checkpoints);
    for (uint64_t i = 0; i < checkpoints; ++i) {
        Checkpoint c;
        c.X = checkpointBytes.Float();
        c.Y = checkpointBytes.Float();
        c.Z = checkpointBytes.Float();
        if (!checkpointBytes.Ok()) return fail(ReadProblem::Corrupt);
        record.Checkpoints.push_back(c);
    }
    return ReadResult{std::move(record), ReadProblem::None};
}

}  // namespace record
