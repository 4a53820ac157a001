/*
 * Forks a private Xvfb and learns its display number through a pipe, and the destructor stops and
 * reaps that child. UseDisplay points DISPLAY at a given display for its lifetime and then
 * restores or unsets the earlier value.
 */
#include "tests/common/XServer.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/common/Wait.h"

namespace kit {

XServer::XServer(int width, int height) {
    // Xvfb picks a free display itself and writes its number to the pipe once it takes connections.
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ < 0) {
        close(ready[0]);
        close(ready[1]);
        return;
    }
    if (pid_ == 0) {
        close(ready[0]);
        const std::string fd = std::to_string(ready[1]);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent drops its write end so read sees end of file if Xvfb exits without writing.
    close(ready[1]);
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    // A busy machine can take a while to start it.
    while (poll(&wait, 1, int(std::chrono::milliseconds(kPatience).count())) > 0) {
        char c = 0;
        // Digits gather until the newline after the number; a failed read or end of file also
        // stops the loop.
        if (read(ready[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(ready[0]);
    // When nothing was read, display_ stays empty and Running() is false, but a forked child is
    // still stopped by the destructor.
    if (!number.empty()) display_ = ":" + number;
}

XServer::~XServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Gives the child ten seconds to exit after SIGTERM, then kills and reaps it.
    if (!WaitUntil([this] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, std::chrono::seconds(10))) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

UseDisplay::UseDisplay(const std::string& display) {
    if (const char* current = std::getenv("DISPLAY")) previous_ = current;
    setenv("DISPLAY", display.c_str(), 1);
}

UseDisplay::~UseDisplay() {
    if (previous_)
        setenv("DISPLAY", previous_->c_str(), 1);
    else
        unsetenv("DISPLAY");
}

}  // namespace kit
