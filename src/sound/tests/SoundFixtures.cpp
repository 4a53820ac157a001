/*
 * Builds test sound data in memory: sine and chord-with-noise samples as interleaved signed 16-bit
 * values, Ogg Vorbis streams encoded with libvorbis and libogg into one byte vector, and WAVE
 * files put together from little-endian chunks. SineSamples and MakeOggSong make the samples.
 * EncodeOggVorbis turns samples into Ogg pages. MakeWave wraps samples through PcmFormat, ToBytes,
 * AppendChunk and RiffWave, which all write their sizes with Put32.
 */
#include "src/sound/tests/SoundFixtures.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

// The frame count is truncated from seconds times rate. For example, 0.1 s at 22050 Hz gives 2205
// frames, which is 4410 samples in stereo. Every channel of a frame gets the same value.
std::vector<std::int16_t> SineSamples(int channels, long rate, double seconds, double frequency) {
    const auto frames = std::size_t(seconds * double(rate));
    std::vector<std::int16_t> samples(frames * std::size_t(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        const double v = 16000.0 * std::sin(2.0 * M_PI * frequency * double(i) / double(rate));
        for (int c = 0; c < channels; ++c) samples[i * std::size_t(channels) + std::size_t(c)] = std::int16_t(v);
    }
    return samples;
}

namespace {
void AppendPage(Bytes& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}
}  // namespace

// Returns empty bytes when the encoder rejects the channels, rate or quality.
Bytes EncodeOggVorbis(const std::vector<std::int16_t>& samples, int channels, long rate, float quality) {
    Bytes out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x5ca7);
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page)) AppendPage(out, page);

    // Passes every block the encoder has ready through analysis and bitrate management into
    // packets, and appends each page that fills. A partly filled page waits for the final flush.
    auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) AppendPage(out, page);
            }
        }
    };
    const std::size_t frames = samples.size() / std::size_t(channels);
    // Feeds at most 1024 frames at a time. Each sample is divided by 32768 into the encoder's
    // per-channel float buffers, so -32768 becomes -1.0.
    for (std::size_t at = 0; at < frames;) {
        const std::size_t n = std::min<std::size_t>(1024, frames - at);
        float** buffer = vorbis_analysis_buffer(&dsp, int(n));
        for (std::size_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = float(samples[(at + i) * std::size_t(channels) + std::size_t(c)]) / 32768.0f;
        vorbis_analysis_wrote(&dsp, int(n));
        drain();
        at += n;
    }
    // Writing zero frames marks the end of the stream. The drain and the flush then emit the last
    // packets and pages.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page)) AppendPage(out, page);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

Bytes MakeOggSine(int channels, long rate, double seconds, double frequency) {
    return EncodeOggVorbis(SineSamples(channels, rate, seconds, frequency), channels, rate);
}

// The chord root changes every half second: 1.3 s gives index 2, and the six roots repeat after 3
// s. Four sines sum to at most 4, which gives 20000 plus up to 1500 of noise, within 16 bits. The
// fixed seed repeats the noise on every run.
Bytes MakeOggSong(double seconds) {
    const long rate = 44100;
    const auto frames = std::size_t(seconds * double(rate));
    std::vector<std::int16_t> samples(frames * 2);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    const double roots[] = {220.0, 246.9, 261.6, 293.7, 329.6, 349.2};
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / double(rate);
        const double root = roots[std::size_t(t * 2.0) % 6];
        double v = 0.0;
        for (double ratio : {1.0, 1.25, 1.5, 2.0}) v += std::sin(2.0 * M_PI * root * ratio * t);
        const double left = 5000.0 * v + 1500.0 * noise(random);
        const double right = 5000.0 * v * 0.8 + 1500.0 * noise(random);
        samples[2 * i] = std::int16_t(left);
        samples[2 * i + 1] = std::int16_t(right);
    }
    return EncodeOggVorbis(samples, 2, rate, 0.4f);
}

// Writes low byte first, so 16 gives 16, 0, 0, 0.
void Put32(Bytes& data, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) data[at + std::size_t(i)] = static_cast<unsigned char>(value >> (8 * i));
}

void AppendChunk(Bytes& data, const char tag[4], const Bytes& content) {
    data.insert(data.end(), tag, tag + 4);
    const std::size_t at = data.size();
    data.resize(at + 4);
    Put32(data, at, std::uint32_t(content.size()));
    data.insert(data.end(), content.begin(), content.end());
}

// Fills the format tag, channels, rate, bytes per second, bytes per frame and bits. For 2 channels
// of 16 bits at 22050 Hz that is a 4-byte frame and 88200 bytes per second.
Bytes PcmFormat(int channels, int bits, long rate) {
    Bytes format(16);
    format[0] = 1;  // PCM
    format[2] = static_cast<unsigned char>(channels);
    Put32(format, 4, std::uint32_t(rate));
    const int frame = channels * bits / 8;
    Put32(format, 8, std::uint32_t(rate * frame));
    format[12] = static_cast<unsigned char>(frame);
    format[14] = static_cast<unsigned char>(bits);
    return format;
}

// Little-endian, so -2 becomes FE FF.
Bytes ToBytes(const std::vector<std::int16_t>& samples) {
    Bytes bytes(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        bytes[2 * i] = static_cast<unsigned char>(samples[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>((samples[i] >> 8) & 0xFF);
    }
    return bytes;
}

Bytes RiffWave(const Bytes& chunks) {
    Bytes data = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    data.insert(data.end(), chunks.begin(), chunks.end());
    // The size field counts everything after itself: the total length minus 8.
    Put32(data, 4, std::uint32_t(data.size() - 8));
    return data;
}

// The samples begin 44 bytes in: 12 bytes of RIFF header, 24 for fmt, and 8 for the data tag and
// size.
Bytes MakeWave(const std::vector<std::int16_t>& samples, int channels, long rate) {
    Bytes chunks;
    AppendChunk(chunks, "fmt ", PcmFormat(channels, 16, rate));
    AppendChunk(chunks, "data", ToBytes(samples));
    return RiffWave(chunks);
}

bool WriteFile(const std::string& path, const Bytes& data) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // A failed close counts as failure too, because buffered bytes are only written then.
    const bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}
