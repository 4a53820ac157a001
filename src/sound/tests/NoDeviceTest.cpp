// A machine without a sound device: the game goes on silent and says so in one line of its own.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "src/sound/Sound.h"
#include "src/sound/tests/SoundFixtures.h"
#include "tests/common/SanitizerReports.h"

extern char** environ;

namespace {
constexpr const char* kStartOnly = "--start-sound-only";
const std::string kSilentLine = "skarvel3d: no sound device found; the game runs silent\n";

TEST(NoSoundDevice, StartGivesZeroAndEveryLaterCallDoesNothing) {
    EXPECT_EQ(StartSound(), 0);
    RegisterOggDecoder();
    const Bytes wave = MakeWave(SineSamples(1, 8000, 0.1), 1, 8000);
    EXPECT_EQ(DecodeSoundData(1, wave.data(), wave.size()), 0);
    EXPECT_EQ(LoadSoundFile(1, "/proc/self/exe"), 0);
    EXPECT_EQ(PlaySoundNumber(1, 1), 0);
    StopSoundNumber(-1);
    StopSoundNumber(1);
    FreeSoundNumber(1);
    EndSound();
    EXPECT_EQ(StartSound(), 0);
}

struct Started {
    int status = -1;  // StartSound's result, or -1
    std::string standardError;
};

// The sound start in a fresh process (OpenAL Soft and ALSA read their settings once per process), with the
// given variables added to the environment.
Started StartInFreshProcess(const std::vector<std::string>& variables) {
    std::vector<std::string> env(variables);
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "ALSOFT_", 7) != 0 && std::strncmp(*e, "ALSA_", 5) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    char self[] = "/proc/self/exe";
    char start[] = "--start-sound-only";
    char* argv[] = {self, start, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    Started started;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) started.standardError.append(buffer, std::size_t(n));
    close(pipeEnds[0]);
    if (spawned != 0) return {};
    int status = 0;
    waitpid(pid, &status, 0);
    kit::FailOnSanitizerReport(pid, "the sound start", started.standardError);
    if (WIFEXITED(status)) started.status = WEXITSTATUS(status);
    return started;
}

struct DeviceCase {
    const char* name;
    std::vector<std::string> variables;
    int started;
    std::string standardError;
};

TEST(NoSoundDevice, SaysInOneLineOfItsOwnThatTheGameRunsSilent) {
    const DeviceCase cases[] = {
        {"no driver", {"ALSOFT_DRIVERS=no-such-driver"}, 0, kSilentLine},
        // ALSA without any configuration has no default device, whatever the hardware; today's library
        // and OpenAL Soft each report that on their own.
        {"ALSA finds nothing", {"ALSOFT_DRIVERS=alsa", "ALSA_CONFIG_PATH=/dev/null"}, 0, kSilentLine},
        {"silent device", {"ALSOFT_DRIVERS=null"}, 1, ""},
    };
    for (const DeviceCase& c : cases) {
        const Started started = StartInFreshProcess(c.variables);
        EXPECT_EQ(started.status, c.started) << c.name;
        EXPECT_EQ(started.standardError, c.standardError) << c.name;
    }
}

TEST(NoSoundDevice, OpenALSoftLogsWhenItsLogLevelIsAskedFor) {
    const Started started =
        StartInFreshProcess({"ALSOFT_DRIVERS=alsa", "ALSA_CONFIG_PATH=/dev/null", "ALSOFT_LOGLEVEL=1"});
    EXPECT_EQ(started.status, 0);
    EXPECT_NE(started.standardError.find("AL lib: (EE)"), std::string::npos) << started.standardError;
    EXPECT_EQ(started.standardError.find("ALSA lib"), std::string::npos) << started.standardError;
    EXPECT_NE(started.standardError.find(kSilentLine), std::string::npos) << started.standardError;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], kStartOnly) == 0) {
        // As the game starts its sound; a second start says nothing more.
        const int started = StartSound();
        StartSound();
        EndSound();
        return started;
    }
    // No OpenAL driver that can open a device.
    setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
