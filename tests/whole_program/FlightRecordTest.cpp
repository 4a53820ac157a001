// A flight on the engine double, steered by a scripted mouse path into the wall until no life is left,
// goes to a real top10d with its record and is taken with its points; tampered copies of that record are
// each refused.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "common/record/FlightRecord.h"
#include "common/record/FlightReplay.h"
#include "common/record/SimulatedFlight.h"
#include "common/top10/ServiceDefaults.h"
#include "common/top10/Top10Wire.h"
#include "tests/common/ServiceProcess.h"
#include "tests/harness/GameRun.h"

namespace {

struct RecordedFlight {
    record::FlightRecord record;
    int points = -1;
};

int PointsOfScoreLine(const std::string& title) {
    const std::string prefix = "Du hast ";
    if (title.rfind(prefix, 0) != 0) return -1;
    return std::stoi(title.substr(prefix.size()));
}

// Flies forward with the throttle up, weaves with the mouse, then turns into the wall and holds it there.
RecordedFlight FlyOnTheEngineDouble() {
    GameRun run;
    run.Top10Script("download 1\n");
    run.Top10DoubleTakesFlights();
    run.EngineScript("quads summary\n"
                     "frame 3 pick @Data\\Chip.x\n"
                     "frame 3 hold 1\n"
                     "frames 7-1999 hold 38\n"
                     "frames 20-24 turn 1 1\n"
                     "frames 40-49 turn -0.5 -0.5\n"
                     "frames 60-64 turn 0 0.25\n"
                     "frames 80-89 turn 0.125 -0.25\n"
                     "from 150 turn 0.5 5\n"
                     "inputbox Flieger\n"
                     "maxframes 2000\n");
    GameResult result = run.Run();
    RecordedFlight flight;
    auto boxes = result.Calls("I3D_InputBox");
    if (result.timedOut || boxes.empty()) {
        ADD_FAILURE() << "the flight did not reach the name box";
        return flight;
    }
    flight.points = PointsOfScoreLine(boxes[0].args[0]);
    std::ifstream in(run.FlightFile(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    record::ReadResult read = record::DecodeRecord(bytes);
    if (!read.record) {
        ADD_FAILURE() << "the game's record cannot be read back";
        return flight;
    }
    flight.record = std::move(*read.record);
    return flight;
}

struct Answer {
    int status = 0;
    std::string body;
};

Answer Submit(const top10test::ServiceProcess& service, const record::FlightRecord& flight, int64_t points,
              bool withFlight = true) {
    httplib::Client client(service.BaseUrl());
    top10::SignedEntry entry = top10::SignEntry(kTop10SigningKey, "Flieger", points, std::time(nullptr),
                                                top10::MakeNonce(), withFlight ? record::EncodeRecord(flight) : "");
    auto res = client.Post(std::string(top10::kEntriesPath), top10::EncodeEntryForm(entry),
                           "application/x-www-form-urlencoded");
    return res ? Answer{res->status, res->body} : Answer{};
}

// The first pass whose position check found the camera outside the tunnel.
size_t FirstCrash(const record::FlightRecord& r) {
    for (size_t i = 0; i < r.Passes.size(); ++i)
        if (r.Passes[i].Crashed) return i;
    return r.Passes.size();
}

}  // namespace

TEST(FlightRecord, AFlightOnTheEngineDoubleIsTakenWithItsPointsAndEveryTamperedCopyIsRefused) {
    RecordedFlight flight = FlyOnTheEngineDouble();
    ASSERT_GT(flight.points, 0);
    const record::FlightRecord& honest = flight.record;
    ASSERT_GT(honest.Passes.size(), 300u);
    ASSERT_LT(FirstCrash(honest), honest.Passes.size());

    top10test::TempDir dir;
    top10test::ServiceProcess service(dir.Path());
    service.RequireFlights();
    ASSERT_TRUE(service.Start({"--rate-limit", "0"})) << service.Log();

    Answer taken = Submit(service, honest, flight.points);
    EXPECT_EQ(taken.status, 201) << taken.body << service.Log();
    EXPECT_EQ(top10test::ReadStoredRows(service.Database()),
              (std::vector<top10test::StoredRow>{{"Flieger", flight.points}}));

    // The page marks the row as a verified flight with its length at 30 passes a second.
    const int64_t seconds = record::FlightSeconds(uint32_t(honest.Passes.size()));
    char length[16];
    std::snprintf(length, sizeof length, "%d:%02d", int(seconds / 60), int(seconds % 60));
    auto page = httplib::Client(service.BaseUrl()).Get(std::string(top10::kPagePath));
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("Flieger</td><td class=\"punkte\">" + std::to_string(flight.points) +
                              "</td><td class=\"flug geprueft\">\xE2\x9C\x93 gepr\xC3\xBC" "ft " + length + "</td>"),
              std::string::npos)
        << page->body;

    // A cheated flight of the scripted pilot: the game would not offer it, a forger might.
    record::PilotScript cheatScript;
    cheatScript.intoTheWallFrom = 400;
    cheatScript.cheats = {{50, "VYB"}};
    record::SimulatedFlight cheated = record::FlySimulatedFlight(cheatScript);
    ASSERT_EQ(cheated.record.Events.size(), 1u);

    struct Tamper {
        const char* what;
        std::string why;  // as the service logs it; alternatives apart by |
        std::function<void(record::FlightRecord&, int&)> change;
    };
    const size_t crash = FirstCrash(honest);
    const std::vector<Tamper> cases = {
        {"points raised by one", "points differ", [](record::FlightRecord&, int& points) { points += 1; }},
        // Whether the turned pass still lies at the wall, or the camera then strays from the next checkpoint,
        // depends on the tunnel of the flight (its seed comes from the clock): either way it is refused.
        {"one pass turned back to the axis so that the wall costs no life",
         "crash where the rules see none|checkpoint beyond tolerance",
         [crash](record::FlightRecord& r, int&) {
             r.Passes[crash].Crashed = false;
             r.Passes[crash].Yaw = 0.0f;
         }},
        {"speed scaled", "checkpoint beyond tolerance",
         [](record::FlightRecord& r, int&) {
             for (record::Checkpoint& c : r.Checkpoints) c.Z *= 1.25f;
         }},
        {"passes dropped", "checkpoint beyond tolerance|crash where the rules see none",
         [](record::FlightRecord& r, int&) {
             r.Passes.erase(r.Passes.begin() + 100, r.Passes.begin() + 130);
             r.Checkpoints.pop_back();
         }},
        {"slow motion in the frame-rate readings", "too many frames under 28 FPS",
         [](record::FlightRecord& r, int&) {
             for (size_t i = 0; i < 201 && i < r.Passes.size(); ++i) r.Passes[i].FramesPerSecond = 20;
         }},
        {"a checkpoint moved beyond tolerance", "checkpoint beyond tolerance",
         [](record::FlightRecord& r, int&) { r.Checkpoints[3].X += 2.0f * record::kCheckpointTolerance; }},
        {"passes after the last life", "passes after the last life",
         [](record::FlightRecord& r, int&) {
             for (int i = 0; i < 30; ++i) r.Passes.push_back(r.Passes.back());
             r.Checkpoints.push_back(r.Checkpoints.back());
         }},
    };
    for (const Tamper& t : cases) {
        record::FlightRecord copy = honest;
        int points = flight.points;
        t.change(copy, points);
        Answer refused = Submit(service, copy, points);
        EXPECT_EQ(refused.status, 422) << t.what;
        EXPECT_EQ(refused.body, "Flug ung\xC3\xBCltig\n") << t.what;
        const std::string log = service.Log();
        const std::string last = log.substr(log.rfind("flight refused: "));
        bool explained = false;
        for (size_t from = 0; from <= t.why.size();) {
            size_t bar = std::min(t.why.find('|', from), t.why.size());
            explained = explained || last.find(t.why.substr(from, bar - from)) != std::string::npos;
            from = bar + 1;
        }
        EXPECT_TRUE(explained) << t.what << ": " << last;
    }

    // The cheated flight is refused as it is, and with its cheat taken out.
    EXPECT_EQ(Submit(service, cheated.record, cheated.points).status, 422);
    record::FlightRecord withoutCheat = cheated.record;
    withoutCheat.Events.clear();
    EXPECT_EQ(record::ReplayFlight(cheated.record).problem, record::ReplayProblem::Cheated);
    Answer uncheated = Submit(service, withoutCheat, cheated.points);
    EXPECT_EQ(uncheated.status, 422);
    EXPECT_EQ(uncheated.body, "Flug ung\xC3\xBCltig\n");

    // Without a flight the entry is refused by default.
    Answer bare = Submit(service, honest, flight.points, false);
    EXPECT_EQ(bare.status, 422);
    EXPECT_EQ(bare.body, "Flug fehlt\n");

    // Nothing of it reached the table.
    EXPECT_EQ(top10test::ReadStoredRows(service.Database()).size(), 1u) << service.Log();
}
