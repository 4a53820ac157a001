// A program started for a test as a player starts it: from its folder, with its output in a log file.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kit {

using Env = std::vector<std::pair<std::string, std::string>>;

class Process {
public:
    explicit Process(std::string logPath) : logPath_(std::move(logPath)) {}
    // Kills it when it still runs.
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Runs `program` (a path relative to `folder`, e.g. "./skarvel3d") in `folder` with these variables set
    // and these arguments.
    bool Start(const std::string& folder, const std::string& program, const Env& env,
               const std::vector<std::string>& arguments = {});
    bool Running();
    // The exit code (128 + signal for a killed process), or nothing when it still runs after `limit`.
    std::optional<int> WaitForExit(std::chrono::milliseconds limit);
    std::string Log() const;
    pid_t Pid() const { return pid_; }

private:
    std::string logPath_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

}  // namespace kit
