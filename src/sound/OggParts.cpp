/*
 * Decodes one Ogg Vorbis stream as several parts at once, on threads, when the stream has a single
 * link and can seek. OggSplitPoints runs a separate ogg_sync scan from each byte offset at k/parts
 * of the data and takes the sample position where the next page ends. DecodeOggInParts then writes
 * each part's samples straight to that part's frame offset in the destination. The first part goes
 * through the caller's instance, and each later part through its own instance seeked to its first
 * sample. If any part fails to seek, meets damaged data or ends short, the whole stream is decoded
 * again on one fresh instance.
 */
#include "src/sound/OggParts.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "src/sound/SoundDecoder.h"

namespace {
// The scan feeds the sync state this many bytes at a time, so it reads only as far as the next
// page needs.
constexpr std::size_t ScanStep = 16384;

// The sample position at the end of the first page of the stream that begins at or after `at` and on which
// a packet ends; -1 when there is none.
std::int64_t PageEndAfter(const OggMemoryStream& stream, std::size_t at, long serial, std::int64_t firstGranule) {
    // The scan has its own sync state, apart from the libvorbisfile instance, so it never moves
    // the stream's reading position.
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    std::int64_t found = -1;
    for (std::size_t fed = at;;) {
        ogg_page page;
        // ogg_sync_pageseek gives a positive value for a whole page, a negative one for skipped
        // bytes, and 0 when it needs more data. Only 0 leads to feeding more bytes.
        const int r = ogg_sync_pageseek(&sync, &page);
        if (r > 0) {
            // Pages of another serial are passed over, and so are pages with granule position -1,
            // on which no packet ends.
            if (ogg_page_serialno(&page) == serial && ogg_page_granulepos(&page) >= 0) {
                found = ogg_page_granulepos(&page) - firstGranule;
                break;
            }
            continue;
        }
        if (r < 0) continue;  // bytes skipped on the way to a page
        // When the data runs out before such a page is found, the result stays -1.
        if (fed >= stream.size) break;
        const std::size_t n = std::min(ScanStep, stream.size - fed);
        char* buffer = ogg_sync_buffer(&sync, long(n));
        if (!buffer) break;
        std::memcpy(buffer, stream.data + fed, n);
        ogg_sync_wrote(&sync, long(n));
        fed += n;
    }
    ogg_sync_clear(&sync);
    return found;
}

// A part covers the frames from first up to end, not including end. sought records whether its
// instance reached first.
struct Part {
    std::int64_t first = 0;  // frames
    std::int64_t end = 0;
    OggReadResult read;
    bool sought = false;
};

// A freshly opened instance starts at sample 0, whatever the position of the caller's instance.
std::size_t DecodePlainly(const OggMemoryStream& stream, void* destination, std::size_t bytes) {
    OggMemoryStream fresh;
    if (!OpenOggMemory(fresh, stream.data, stream.size)) return 0;
    const std::size_t done = ReadOggSamples(fresh.file, destination, bytes).bytes;
    CloseOggMemory(fresh);
    return done;
}
}  // namespace

std::vector<std::int64_t> OggSplitPoints(OggMemoryStream& stream, int parts, std::int64_t frames) {
    std::vector<std::int64_t> points;
    OggVorbis_File& file = stream.file;
    // A chained or unseekable stream gives no points, and so does one without pcmlengths. The
    // caller then decodes on one instance.
    if (ov_streams(&file) != 1 || !ov_seekable(&file) || !file.pcmlengths) return points;
    // The first sample's granule position: sample positions in the library count from it.
    const std::int64_t firstGranule = file.pcmlengths[0];
    const long serial = ov_serialnumber(&file, 0);
    for (int k = 1; k < parts; ++k) {
        const std::int64_t point =
            PageEndAfter(stream, std::size_t(double(stream.size) * k / parts), serial, firstGranule);
        // A point is dropped if it is not past the previous one (two offsets that find the same
        // page) or if it is at or after frames. This can leave fewer parts than asked.
        if (point > (points.empty() ? 0 : points.back()) && point < frames) points.push_back(point);
    }
    return points;
}

std::size_t DecodeOggInParts(OggMemoryStream& stream, void* destination, std::size_t bytes, int parts) {
    const vorbis_info* info = ov_info(&stream.file, -1);
    if (!info || info->channels <= 0) return 0;
    const std::size_t frame = std::size_t(info->channels) * 2;
    // Rounds down to whole frames, so a trailing partial frame of the requested bytes is never
    // written.
    const auto frames = std::int64_t(bytes / frame);
    const std::vector<std::int64_t> points = OggSplitPoints(stream, parts, frames);
    if (points.empty()) return ReadOggSamples(stream.file, destination, bytes).bytes;

    std::vector<Part> split(points.size() + 1);
    for (std::size_t k = 0; k < split.size(); ++k) {
        split[k].first = k == 0 ? 0 : points[k - 1];
        // Part k ends where part k+1 begins, and the last part ends at frames.
        split[k].end = k < points.size() ? points[k] : frames;
    }
    auto* out = static_cast<unsigned char*>(destination);
    const auto readPart = [&](OggVorbis_File& file, Part& part) {
        // For example, in stereo a frame is 4 bytes, so a part whose first frame is 441,000 writes
        // from byte 1,764,000.
        part.read = ReadOggSamples(file, out + std::size_t(part.first) * frame,
                                   std::size_t(part.end - part.first) * frame);
    };
    // The cancel flag is thread_local, so it is read here and set again on each worker thread.
    const std::atomic<bool>* cancel = DecodeCancelOfThisThread();
    const auto decodeLaterPart = [&](Part& part) {
        SetDecodeCancelOfThisThread(cancel);
        OggMemoryStream own;
        if (!OpenOggMemory(own, stream.data, stream.size)) return;
        // ov_pcm_seek gives 0 on success. A part that fails to seek is not read, and that forces
        // the plain decode later.
        part.sought = ov_pcm_seek(&own.file, part.first) == 0;
        if (part.sought) readPart(own.file, part);
        CloseOggMemory(own);
    };

    std::vector<std::thread> threads;
    for (std::size_t k = 1; k < split.size(); ++k) {
        try {
            // std::ref makes the worker fill split[k] itself. split is never resized after this,
            // so the references stay valid.
            threads.emplace_back(decodeLaterPart, std::ref(split[k]));
        } catch (const std::exception&) {
            // std::thread throws std::system_error when it cannot start a thread.
            decodeLaterPart(split[k]);  // no thread to be had: this one does it
        }
    }
    // The first part reads from the caller's instance, which must be at the stream's start.
    split[0].sought = true;
    readPart(stream.file, split[0]);
    // Every worker is joined before any part's result is read.
    for (std::thread& t : threads) t.join();

    bool whole = true;
    for (std::size_t k = 0; k < split.size(); ++k) {
        const Part& part = split[k];
        const bool last = k + 1 == split.size();
        // Only the last part may come out short, where the stream ends before frames. Any earlier
        // part must fill its whole span, or there would be a gap in the destination.
        whole = whole && part.sought && part.read.clean &&
                (last || part.read.bytes == std::size_t(part.end - part.first) * frame);
    }
    if (!whole) return DecodePlainly(stream, destination, bytes);
    // The total is the last part's byte offset plus the bytes that part produced.
    return std::size_t(split.back().first) * frame + split.back().read.bytes;
}
