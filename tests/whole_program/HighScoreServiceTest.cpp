// A lost flight's score through the real ITop10 library into a real top10d, and back onto the top-ten
// screen: the program on the engine double, everything behind the library real.
#include <gtest/gtest.h>


#include <algorithm>
#include <string>
#include <vector>

#include "tests/harness/GameRun.h"
#include "tests/common/ServiceProcess.h"

namespace {

int PointsOfScoreLine(const std::string& title) {
    const std::string prefix = "Du hast ", suffix = " Punkte erziehlt";
    if (title.rfind(prefix, 0) != 0 || title.size() <= prefix.size() + suffix.size()) return -1;
    return std::stoi(title.substr(prefix.size()));
}

}  // namespace

TEST(HighScoreService, AFlightLostWithAllLivesEntersTheFilteredNameAndTheNextVisitShowsIt) {
    top10test::TempDir dir;
    top10test::ServiceProcess service(dir.Path());
    service.RequireFlights();
    ASSERT_TRUE(service.Start({"--rate-limit", "0"})) << service.Log();

    // Flown forward from frame 7; from frame 150 the mouse turns the plane into the wall and holds it there,
    // so that the lives go one after another. Then the menu's Top-10 object is clicked, and Escape leaves.
    // The flight goes to the service with the entry and is flown again there.
    constexpr int kPinned = 150, kVisit = kPinned + 1400;
    GameRun run;
    run.AddDataFile(ITOP10_LIBRARY_PATH, "ITop10.so");
    run.SetEnv("ITOP10_SERVER", service.BaseUrl());
    run.EngineScript("quads summary\n"
                     "frame 3 pick @Data\\Chip.x\n"
                     "frame 3 hold 1\n"
                     "frames 7-" + std::to_string(kVisit - 1) + " hold 38\n"
                     "from " + std::to_string(kPinned) + " turn 0 5\n"
                     "inputbox Saukuh\n"
                     "frame " + std::to_string(kVisit) + " pick @Data\\top10.x\n"
                     "frame " + std::to_string(kVisit) + " hold 1\n"
                     "frame " + std::to_string(kVisit + 12) + " hold 27\n"
                     "maxframes " + std::to_string(kVisit + 20) + "\n");
    GameResult result = run.Run();
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText << service.Log();

    // The name box came once, after the score had beaten the empty table's tenth place.
    auto boxes = result.Calls("I3D_InputBox");
    ASSERT_EQ(boxes.size(), 1u);
    const int points = PointsOfScoreLine(boxes[0].args[0]);
    EXPECT_GT(points, 0) << boxes[0].args[0];
    EXPECT_EQ(boxes[0].args[1], "Du kannst dich in die Online Top10 eintragen");
    EXPECT_EQ(boxes[0].args[2], "Name");
    EXPECT_LT(boxes[0].frame, kVisit);
    EXPECT_TRUE(result.Calls("I3D_MsgBox").empty()) << "no error question, no message";

    // Two downloads at the game end (the second just before the entry is added), one upload, one download
    // for the visit: each a request in the service's log.
    const std::string log = service.Log();
    auto requests = [&log](const std::string& what) {
        size_t n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(requests("GET /skarvel3d/top10.txt 200"), 3u) << log;
    EXPECT_EQ(requests("POST /skarvel3d/entries 2"), 1u) << log;
    EXPECT_EQ(requests(" flight flown again: "), 1u) << log;

    // The service holds the entry with the name filtered.
    EXPECT_EQ(top10test::ReadStoredRows(service.Database()),
              (std::vector<top10test::StoredRow>{{"******", points}}));

    // The next visit of the top-ten screen downloads it again and shows it in its first row.
    std::vector<RecordedCall> table;
    for (const auto& c : result.Calls("I3D_DrawText2D"))
        if (c.frame >= kVisit) table.push_back(c);
    ASSERT_FALSE(table.empty());
    std::string rows = "****** : " + std::to_string(points) + "\\n\\r";
    for (int i = 1; i < 10; ++i) rows += " : 0\\n\\r";
    EXPECT_EQ(table[0].args[3], rows);
}
