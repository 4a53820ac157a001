/*
 * Starts a program in a forked child with its output sent to a log file, standard input from
 * /dev/null, the given variables set and its folder as working directory. The parent keeps the pid
 * and, once the child has been reaped, its exit status in status_. Running polls with WNOHANG and
 * records that status, WaitForExit repeats Running until it turns false or the limit passes, and
 * the destructor kills and reaps a child not yet reaped. Each reaping path checks for sanitizer
 * reports.
 */
#include "tests/common/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/common/SanitizerReports.h"
#include "tests/common/Wait.h"

namespace kit {

Process::~Process() {
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        FailOnSanitizerReport(pid_, logPath_, Log());
    }
}

bool Process::Start(const std::string& folder, const std::string& program, const Env& env,
                    const std::vector<std::string>& arguments) {
    // argv is built before fork, so the child only uses pointers into strings the caller still
    // holds; the program itself is argv[0].
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        const int log = open(logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        const int null = open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, STDIN_FILENO);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        // 126 when the folder cannot be entered and 127 when exec fails, as shells report these,
        // apart from the program's own codes.
        if (chdir(folder.c_str()) != 0) _exit(126);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return true;
}

bool Process::Running() {
    if (pid_ <= 0 || status_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // A killed process maps to 128 plus its signal, e.g. SIGKILL (9) gives 137.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        FailOnSanitizerReport(pid_, logPath_, Log());
        return false;
    }
    return true;
}

std::optional<int> Process::WaitForExit(std::chrono::milliseconds limit) {
    WaitUntil([this] { return !Running(); }, limit);
    return status_;
}

std::string Process::Log() const {
    std::ifstream in(logPath_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace kit
