// OpenAL Soft and the ALSA library it loads report a missing sound device on standard error, about nine
// lines of their own; the game says it in one line instead (StartSound).
#pragma once

// While it lives, ALSA's library messages go nowhere. OpenAL Soft's own log is turned off for the process
// unless ALSOFT_LOGLEVEL was set, which is kept for whoever wants to see it.
class QuietDeviceOpen {
public:
    QuietDeviceOpen();
    ~QuietDeviceOpen();
    QuietDeviceOpen(const QuietDeviceOpen&) = delete;
    QuietDeviceOpen& operator=(const QuietDeviceOpen&) = delete;

private:
    void* alsa_ = nullptr;
};
