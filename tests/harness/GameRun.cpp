/*
 * Launches the game, or a function of the test program, in a forked child that works in a fresh
 * folder for the test. It waits for the child until a deadline and then reads back its exit
 * status, its stderr and the logs both doubles wrote. Launch writes the script files into the
 * folder, and the child finds them and names its logs through environment variables relative to
 * that folder. Parse then reads the logs from the same folder, so the folder path and these file
 * names have to agree.
 */
#include "tests/harness/GameRun.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/common/SanitizerReports.h"

namespace fs = std::filesystem;

namespace {
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each log line is split on tabs into frame, name and then fields. A field starting with '='
// becomes the result, and any other field becomes an argument. For example, "12\tI3D_X\t3\t=7"
// gives frame 12, args {"3"} and result "7". A missing log file gives an empty list.
std::vector<RecordedCall> Parse(const fs::path& path) {
    std::vector<RecordedCall> calls;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        RecordedCall call;
        std::stringstream fields(line);
        std::string field;
        std::getline(fields, field, '\t');
        call.frame = std::atoi(field.c_str());
        std::getline(fields, call.name, '\t');
        while (std::getline(fields, field, '\t')) {
            if (!field.empty() && field[0] == '=') {
                call.result = field.substr(1);
                call.hasResult = true;
            } else {
                call.args.push_back(field);
            }
        }
        calls.push_back(call);
    }
    return calls;
}

// A negative frame matches every frame, which is why Calls and Top10Calls pass -1.
std::vector<RecordedCall> Select(const std::vector<RecordedCall>& calls, const std::string& name, int frame) {
    std::vector<RecordedCall> out;
    for (const auto& c : calls)
        if (c.name == name && (frame < 0 || c.frame == frame)) out.push_back(c);
    return out;
}
}  // namespace

std::vector<RecordedCall> GameResult::Calls(const std::string& name) const { return Select(engine, name, -1); }
std::vector<RecordedCall> GameResult::CallsInFrame(const std::string& name, int frame) const {
    return Select(engine, name, frame);
}
std::vector<RecordedCall> GameResult::Top10Calls(const std::string& name) const { return Select(top10, name, -1); }
std::vector<std::string> GameResult::Names() const {
    std::vector<std::string> names;
    for (const auto& c : engine)
        if (c.name != "idle") names.push_back(c.name);
    return names;
}

float AsFloat(const std::string& text) { return std::stof(text); }

GameRun::GameRun() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "run";
    // The counter keeps apart several runs made by one test, and the pid keeps apart test
    // processes running side by side.
    static int counter = 0;
    folder_ = std::string(SKARVEL_RUNS_DIR) + "/" + name + "-" + std::to_string(getpid()) + "-" +
              std::to_string(counter++);
    // Leftovers from an earlier folder with the same name are removed, so old logs cannot be read
    // as this run's record.
    fs::remove_all(folder_);
    fs::create_directories(folder_ + "/Data");
}

void GameRun::AddDataFile(const std::string& source, const std::string& name) {
    fs::copy_file(source, folder_ + "/Data/" + name, fs::copy_options::overwrite_existing);
}

GameResult GameRun::Run(int timeoutSeconds) {
    return Launch(
        [this] {
            std::vector<char*> argv{const_cast<char*>(SKARVEL_GAME_EXE)};
            for (const std::string& a : arguments_) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(SKARVEL_GAME_EXE, argv.data());
            // This line is reached only when execv fails.
            _exit(127);
        },
        timeoutSeconds);
}

GameResult GameRun::RunHere(void (*program)(), int timeoutSeconds) {
    return Launch(
        [program] {
            program();
            std::exit(0);
        },
        timeoutSeconds);
}

GameResult GameRun::Launch(const std::function<void()>& inChild, int timeoutSeconds) {
    if (withEngine_) fs::copy_file(SKARVEL_ENGINE_DOUBLE, folder_ + "/Data/I3DEngine.so",
                                   fs::copy_options::overwrite_existing);
    if (withTop10_) {
        fs::copy_file(top10TakesFlights_ ? SKARVEL_TOP10_DOUBLE_FLIGHTS : SKARVEL_TOP10_DOUBLE,
                      folder_ + "/Data/ITop10.so", fs::copy_options::overwrite_existing);
        std::ofstream(folder_ + "/top10-script.txt") << top10Script_;
    }
    std::ofstream(folder_ + "/engine-script.txt") << engineScript_;

    std::fflush(nullptr);  // a child that ends through exit() must not write this program's buffers again
    pid_t child = fork();
    if (child == 0) {
        if (chdir(folder_.c_str()) != 0) _exit(126);
        setenv("SKARVEL_DOUBLE_SCRIPT", "engine-script.txt", 1);
        setenv("SKARVEL_DOUBLE_LOG", "engine-log.txt", 1);
        setenv("SKARVEL_TOP10_SCRIPT", "top10-script.txt", 1);
        setenv("SKARVEL_TOP10_LOG", "top10-log.txt", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);  // no sound device is needed
        // putenv keeps the pointer it is given, so each string is copied with strdup. These
        // entries are applied after the fixed setenv calls, so a test's SetEnv can override them.
        for (const auto& e : env_) putenv(strdup(e.c_str()));
        FILE* err = freopen("stderr.txt", "w", stderr);
        (void)err;
        inChild();
        // If inChild returns instead of exiting, the child ends with 127 and does not go on
        // running the test program's code.
        _exit(127);
    }

    GameResult result;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    // The child is polled every 5 ms instead of waited on with a blocking call, so the deadline
    // can be checked. On timeout the child is killed with SIGKILL and then reaped, which keeps its
    // status available.
    while (true) {
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child ended by a signal reports 128 plus the signal number; SIGKILL (9) gives 137.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) result.exitCode = 128 + WTERMSIG(status);
    result.stderrText = ReadFile(folder_ + "/stderr.txt");
    kit::FailOnSanitizerReport(child, folder_, result.stderrText);
    result.engine = Parse(folder_ + "/engine-log.txt");
    result.top10 = Parse(folder_ + "/top10-log.txt");
    return result;
}
