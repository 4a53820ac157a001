// Runs the real program headless on the engine double (and, when asked, the ITop10 double) and reads back
// what they recorded. See tests/README.md for the script commands and the record format.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tests/common/RecordedCall.h"

struct GameResult {
    int exitCode = -1;
    bool timedOut = false;
    std::string stderrText;
    std::vector<RecordedCall> engine;
    std::vector<RecordedCall> top10;

    // Every engine call of this name, in order.
    std::vector<RecordedCall> Calls(const std::string& name) const;
    // Engine calls of this name made in one frame.
    std::vector<RecordedCall> CallsInFrame(const std::string& name, int frame) const;
    std::vector<RecordedCall> Top10Calls(const std::string& name) const;
    // Names of all engine calls in order, idle markers left out.
    std::vector<std::string> Names() const;
};

class GameRun {
public:
    GameRun();  // a fresh folder under the build tree, named after the running test
    void EngineScript(const std::string& script) { engineScript_ = script; }
    // Installs the ITop10 double with this script; without it the folder has no Data/ITop10.so.
    void Top10Script(const std::string& script) {
        top10Script_ = script;
        withTop10_ = true;
    }
    // The ITop10 double that also takes the flight's record (ITop10_AttachFlight), kept in FlightFile().
    void Top10DoubleTakesFlights() { top10TakesFlights_ = true; }
    std::string FlightFile() const { return folder_ + "/flight.bin"; }
    // Copies a file into the folder's Data/ (e.g. the real ITop10 library).
    void AddDataFile(const std::string& source, const std::string& name);
    void SetEnv(const std::string& name, const std::string& value) { env_.push_back(name + "=" + value); }
    void WithoutEngine() { withEngine_ = false; }
    // The game's command line after its name.
    void Arguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }
    const std::string& Folder() const { return folder_; }

    GameResult Run(int timeoutSeconds = 120);
    // Runs program (start-up, say) in a child of this test program instead of the real executable: the same
    // folder, script and record, and the test can put its own stand-ins into the child first.
    GameResult RunHere(void (*program)(), int timeoutSeconds = 120);

private:
    GameResult Launch(const std::function<void()>& inChild, int timeoutSeconds);

    std::string folder_;
    std::string engineScript_;
    std::string top10Script_;
    bool withTop10_ = false;
    bool top10TakesFlights_ = false;
    bool withEngine_ = true;
    std::vector<std::string> env_;
    std::vector<std::string> arguments_;
};

// Float argument as a number.
float AsFloat(const std::string& text);
