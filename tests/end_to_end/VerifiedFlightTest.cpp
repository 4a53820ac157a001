// A real flight in the real game window, verified by the real service: the engine's arithmetic and the
// flight's rules must agree within the checkpoint tolerance over a long flight. The service requires a
// flight with every entry; the game is pointed at it. A pilot steers by the picture for long enough, then the
// plane is turned into the wall until no life is left, a name is entered, and the service must have flown
// the flight again and taken it with the points the game showed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <regex>
#include <string>

#include "tests/common/ServiceProcess.h"
#include "tests/end_to_end/FlightView.h"
#include "tests/end_to_end/GameSession.h"
#include "tests/end_to_end/ReadText.h"
#include "tests/end_to_end/TunnelPilot.h"

using namespace e2e;
using namespace std::chrono_literals;

namespace {

constexpr int kLeastPasses = 2000;
// A flight the game offers to the table runs at 28 frames (passes) a second or more, but for at most 200
// frames; after the turn into the wall every life but the first costs at least 99 passes (the protection
// after a lost life). The pilot hands over once these make the flight long enough, with a margin.
constexpr double kLeastPassesPerSecond = 28.0;
constexpr int kPassesPerLastLives = 99;
constexpr int kPassesWanted = kLeastPasses + 80;
// The flight starts at the tunnel's entrance, maybe outside it; the first crash pulls the plane in.
constexpr double kPilotStartsAfterSeconds = 3.0;
// Of the turn towards the deep part of the tunnel, the share taken at each look; looks come this often.
constexpr double kPilotShare = 0.4;
constexpr auto kLookInterval = 120ms;

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The points in the name box's title, "Du hast N Punkte erziehlt": white letters on the blue title bar (29
// rows above the box's body), whose red stays under 100; the letters' soft edges count as letter.
std::optional<int> ShownPoints(const Image& shot, const Box& box, const std::string& path) {
    const Rect title{box.place.x0, std::max(0, box.place.y0 - 29), box.place.x1, box.place.y0};
    const std::string text = ReadText(shot, title, [](Rgb c) { return c.r > 150; }, path);
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(R"((\d+)\s*Punkte)"))) return std::nullopt;
    return std::stoi(m[1]);
}

struct FlightLine {
    bool flownAgain = false;
    std::string text;
    int passes = 0, points = 0;
};
// The service's line about the flight: "flight flown again: P passes, N points, largest checkpoint gap G"
// or "flight refused: ...".
std::optional<FlightLine> ServiceFlightLine(const std::string& log) {
    std::smatch m;
    if (std::regex_search(log, m, std::regex(R"(flight flown again: (\d+) passes, (\d+) points, [^\n]*)")))
        return FlightLine{true, m[0], std::stoi(m[1]), std::stoi(m[2])};
    if (std::regex_search(log, m, std::regex(R"(flight refused: [^\n]*)"))) return FlightLine{false, m[0]};
    return std::nullopt;
}

// One flight from the menu: the pilot flies until the flight will be long enough (or the last life is
// lost), then the plane is turned into the wall. The box at its end, and its screenshot.
struct FlightEnd {
    Box box;
    Image shot;
};
std::optional<FlightEnd> FlyLongEnough(GameSession& session, const std::string& name) {
    if (!StartFlight(session)) return std::nullopt;
    session.MovePointer({400, 300});
    const auto started = std::chrono::steady_clock::now();
    int lives = kStartLives;
    std::optional<Box> box;
    const auto handOver = session.WaitForShot(
        [&](const Image& shot) {
            if ((box = FindBox(shot))) return true;
            const double seconds = SecondsSince(started);
            lives = LifeIcons(shot);
            if (seconds > kPilotStartsAfterSeconds)
                if (const auto move = SteerTowardsTheDeep(shot, kPilotShare))
                    session.X().MovePointerBy(move->dx, move->dy);
            return seconds * kLeastPassesPerSecond + (lives - 1) * kPassesPerLastLives >= kPassesWanted;
        },
        name + "-hand-over", 150s, kLookInterval);
    if (!handOver) return std::nullopt;
    std::printf("%s: the pilot handed over after %.1f s with %d lives\n", name.c_str(), SecondsSince(started), lives);
    std::optional<Image> last = box ? handOver : FlyIntoTheWall(session, box);
    if (!last) return std::nullopt;
    session.Keep(*last, name + "-end");
    std::printf("%s: the flight ended after %.1f s\n", name.c_str(), SecondsSince(started));
    return FlightEnd{*box, *last};
}

}  // namespace

TEST(VerifiedFlightWindow, ALongRealFlightLostAgainstTheWallsIsFlownAgainByTheServiceAndTakenWithItsPoints) {
    top10test::TempDir folder;
    top10test::ServiceProcess service(folder.Path());
    service.RequireFlights();
    ASSERT_TRUE(service.Start({"--rate-limit", "0"})) << service.Log();
    GameSession session({{"ITOP10_SERVER", service.BaseUrl()}});
    ASSERT_TRUE(session.WaitForMenu()) << session.Game().Log();

    // A busy machine can hold the frame rate down long enough for the frame-rate rule: its one-button
    // message takes the place of the name box, and such a flight is flown again.
    std::optional<FlightEnd> end;
    for (int flight = 1; flight <= 3 && !end; ++flight) {
        ASSERT_TRUE(session.WaitForShot(ShowsMenuLogo)) << "no menu for flight " << flight;
        const std::string name = std::to_string(flight);
        end = FlyLongEnough(session, name);
        ASSERT_TRUE(end) << "flight " << flight << " could not be started or did not end";
        if (end->box.buttons == 2) break;
        // Without an upload yet, the only one-button box at a flight's end is the frame-rate rule's message.
        ASSERT_TRUE(IsFrameRateMessage(end->shot, end->box, session.Folder() + "/" + name + "-end-read.png"))
            << "flight " << flight << " ended with a box that is neither the name box nor the frame-rate message";
        std::printf("flight %d ended with the frame-rate message; flying again\n", flight);
        end.reset();
        session.X().Key("Return");
    }
    if (!end)
        GTEST_SKIP() << "this machine was too busy to keep the frame rate (more than 200 frames under 28 FPS) through "
                        "any of three flights: the game offers such a flight to no table, so nothing was verified";

    const auto shown = ShownPoints(end->shot, end->box, session.Folder() + "/title-read.png");
    ASSERT_TRUE(shown) << "the name box does not show the points";
    std::printf("the name box shows %d points\n", *shown);
    session.X().Type("Probeflug");
    session.X().Key("Return");
    std::optional<FlightLine> line;
    ASSERT_TRUE(WaitUntil([&] { return (line = ServiceFlightLine(service.Log())).has_value(); }))
        << "the service wrote no line about the flight\n" << service.Log();
    std::printf("service: %s\n", line->text.c_str());
    ASSERT_TRUE(line->flownAgain) << "the service did not fly the flight again to its points";
    EXPECT_GE(line->passes, kLeastPasses) << "the flight was too short to show the agreement";
    EXPECT_EQ(line->points, *shown) << "the service flew the flight to other points than the game showed";
    std::vector<top10test::StoredRow> rows;
    EXPECT_TRUE(WaitUntil([&] { return !(rows = top10test::ReadStoredRows(service.Database())).empty(); }));
    EXPECT_EQ(rows, (std::vector<top10test::StoredRow>{{"Probeflug", *shown}})) << "the table's rows";
    // The entry went through: no error box, the menu again.
    EXPECT_TRUE(session.WaitForShot(ShowsMenuLogo, "menu-after-entry")) << "no menu after the entry";
}
