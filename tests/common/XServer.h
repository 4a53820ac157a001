// A private X server (Xvfb) with a screen of a chosen size, for tests that need a larger screen than the
// suite's; while a UseDisplay lives, DISPLAY names it, so the kit's Screen and the programs a test starts
// use it.
#pragma once
#include <sys/types.h>

#include <optional>
#include <string>

namespace kit {

class XServer {
public:
    // Starts Xvfb and waits until it takes connections; Running() is false when it could not start.
    XServer(int width, int height);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Running() const { return !display_.empty(); }
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

class UseDisplay {
public:
    explicit UseDisplay(const std::string& display);
    ~UseDisplay();
    UseDisplay(const UseDisplay&) = delete;
    UseDisplay& operator=(const UseDisplay&) = delete;

private:
    std::optional<std::string> previous_;
};

}  // namespace kit
