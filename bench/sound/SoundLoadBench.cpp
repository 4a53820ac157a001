// Load of an Ogg Vorbis song (read whole, decode whole on every core, hand to the sound output) against oggdec
// decoding the same file, and against the same load on one core; the peak memory while loading.
// Usage: sound_load_bench [song.ogg] [runs]; without a song it makes a two-minute one.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "src/sound/Sound.h"
#include "src/sound/SoundDecoder.h"
#include "src/sound/tests/SoundFixtures.h"

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

// Starts the peak-RSS count afresh (Linux: "5" to clear_refs).
bool ResetPeakMemory() { return bool(std::ofstream("/proc/self/clear_refs") << "5"); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double Least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

double CpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
double ProcessCpuSeconds() { return CpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }

struct Timing {
    double wall = -1;
    double cpu = -1;
};

Timing TimeOggdec(const std::string& song) {
    const char* argv[] = {"oggdec", "-Q", "-o", "/dev/null", song.c_str(), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "oggdec", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return {};
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return {std::chrono::duration<double>(Clock::now() - start).count(), seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}
}  // namespace

int main(int argc, char** argv) {
    std::string song = argc > 1 ? argv[1] : "";
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    if (song.empty() || !std::ifstream(song)) {
        song = "/tmp/sound-bench-song.ogg";
        if (!std::ifstream(song)) {
            std::printf("making a two-minute test song: %s\n", song.c_str());
            if (!WriteFile(song, MakeOggSong(120.0))) return 1;
        }
    }
    OggVorbis_File file;
    if (ov_fopen(song.c_str(), &file) != 0) {
        std::fprintf(stderr, "%s: not Ogg Vorbis\n", song.c_str());
        return 1;
    }
    const vorbis_info* info = ov_info(&file, -1);
    const double seconds = ov_time_total(&file, -1);
    const long long pcmBytes = ov_pcm_total(&file, -1) * info->channels * 2;
    std::printf("song: %s, %.1f s, %d channels, %ld Hz, %lld bytes of samples\n", song.c_str(), seconds,
                info->channels, info->rate, pcmBytes);
    ov_clear(&file);

    setenv("ALSOFT_DRIVERS", "null", 0);
    if (!StartSound()) {
        std::fprintf(stderr, "no sound device (set ALSOFT_DRIVERS=null)\n");
        return 1;
    }
    RegisterOggDecoder();

    const long before = StatusKb("VmRSS:");
    const bool reset = ResetPeakMemory();
    if (!LoadSoundFile(1, song)) {
        std::fprintf(stderr, "load failed\n");
        return 1;
    }
    const long peak = StatusKb("VmHWM:");
    const long after = StatusKb("VmRSS:");
    std::printf("memory: %ld kB before the load, peak %ld kB during it (+%ld kB), %ld kB after%s\n", before, peak,
                peak - before, after, reset ? "" : " (peak not reset: includes earlier use)");

    // Interleaved, so that all three see the same load from whatever else runs on the machine. The slot is
    // emptied first: a load of the file its sound came from would not decode again.
    std::vector<double> loadingThreadCpu;
    const auto timedLoad = [&](int cores, std::vector<double>& wall, std::vector<double>& cpu) {
        FreeSoundNumber(1);
        SetDecodeCoresOfThisThread(cores);
        const auto start = Clock::now();
        const double cpuStart = ProcessCpuSeconds();
        const double threadStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const bool loaded = LoadSoundFile(1, song) != 0;
        if (cores == 0) loadingThreadCpu.push_back(CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart);
        cpu.push_back(ProcessCpuSeconds() - cpuStart);
        wall.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        SetDecodeCoresOfThisThread(0);
        return loaded;
    };
    std::vector<double> loadWall, loadCpu, oneWall, oneCpu, oggdecWall, oggdecCpu;
    for (int i = 0; i < runs; ++i) {
        if (!timedLoad(0, loadWall, loadCpu) || !timedLoad(1, oneWall, oneCpu)) return 1;
        const Timing t = TimeOggdec(song);
        if (t.wall < 0) {
            std::fprintf(stderr, "oggdec did not run (package vorbis-tools)\n");
            return 1;
        }
        oggdecWall.push_back(t.wall);
        oggdecCpu.push_back(t.cpu);
    }
    std::printf("%d runs each     %10s %10s %10s %10s %10s\n", runs, "LoadSound", "one core", "oggdec", "/oggdec",
                "/one core");
    const auto row = [](const char* name, double ours, double one, double theirs) {
        std::printf("%-18s %9.3fs %9.3fs %9.3fs %10.2f %10.2f\n", name, ours, one, theirs, ours / theirs, ours / one);
    };
    row("wall, least", Least(loadWall), Least(oneWall), Least(oggdecWall));
    row("wall, median", Median(loadWall), Median(oneWall), Median(oggdecWall));
    row("cpu, least", Least(loadCpu), Least(oneCpu), Least(oggdecCpu));
    row("cpu, median", Median(loadCpu), Median(oneCpu), Median(oggdecCpu));
    std::printf("goal: wall ratio to oggdec <= 0.60 with %u cores (oggdec's times include starting its process)\n",
                std::thread::hardware_concurrency());
    // On a busy machine the process gets less than the cores it asks for, and the parts cannot help.
    std::vector<double> coresHad;
    for (std::size_t i = 0; i < loadWall.size(); ++i) coresHad.push_back(loadCpu[i] / loadWall[i]);
    std::printf("cores the load had (its cpu / wall): median %.2f, most %.2f\n", Median(coresHad),
                *std::max_element(coresHad.begin(), coresHad.end()));
    // With a core to itself, the load takes about the loading thread's own time (its share of the parts and
    // the rest), the other parts running beside it.
    std::printf("cpu of the loading thread alone: median %.3fs, %.2f of oggdec's cpu\n", Median(loadingThreadCpu),
                Median(loadingThreadCpu) / Median(oggdecCpu));

    // What a flight's start waits for: its song decoded ahead while the menu ran (three seconds here), and on
    // later flights the same unchanged file again.
    std::vector<double> aheadWall, againWall;
    for (int i = 0; i < runs; ++i) {
        FreeSoundNumber(2);
        PrefetchSoundFile(song);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        auto start = Clock::now();
        if (!LoadSoundFile(2, song)) return 1;
        aheadWall.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        start = Clock::now();
        if (!LoadSoundFile(2, song)) return 1;
        againWall.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::printf("flight start: load after decoding ahead %.1f ms median, same file again %.3f ms median "
                "(a plain load above: %.1f ms)\n",
                Median(aheadWall) * 1000, Median(againWall) * 1000, Median(loadWall) * 1000);
    EndSound();
    return 0;
}
