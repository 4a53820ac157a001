// The top-ten screen as a player reaches it: the real game, engine and ITop10 library against a real top10d
// on a free loopback port, with a few entries put in through the client beforehand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/top10/ServiceDefaults.h"
#include "platform/itop10/Top10Client.h"
#include "tests/common/ServiceProcess.h"
#include "tests/end_to_end/GameSession.h"
#include "tests/end_to_end/ReadText.h"

using namespace e2e;
using namespace std::chrono_literals;

namespace {

constexpr Rgb kTop10Fog{140, 96, 255};
bool IsTop10Fog(Rgb c) { return Near(c, kTop10Fog, 12); }

// The screen's own background shows around the table, and the menu's logo is gone.
bool Top10Shown(const Image& shot) {
    return !shot.Empty() && Fraction(shot, {420, 60, 800, 260}, IsTop10Fog) > 0.2 && !ShowsMenuLogo(shot);
}

// The table's top copy in its glowing colour (red and some green over the blue fog); its grey shadows and the
// fog are not.
bool IsGlyph(Rgb c) { return c.r > 153 && c.b < 153 && c.r - c.b > 46; }

// Left of the waving Top-10 mesh and above the pointer's flame; the error text's long first line runs on
// under the mesh.
const Rect kTableArea{30, 110, 325, 380};
const Rect kErrorArea{30, 110, 430, 380};

// Rows of text: runs of pixel rows that hold glyph pixels, gaps of a few rows joined.
std::vector<std::pair<int, int>> TextBands(const Image& shot, Rect area) { return RowBands(shot, area, IsGlyph, 3); }

// The text in the area is drawn: two screenshots in a row show its rows of text, the same rows, with about as
// many glyph pixels. (The glow breathes; in its pale phase the glyphs break up into more rows.)
std::function<bool(const Image&)> TextShown(Rect area, size_t lines) {
    struct Look {
        std::vector<std::pair<int, int>> rows;
        int pixels = 0;
    };
    auto previous = std::make_shared<Look>();
    return [=](const Image& shot) {
        const Look now{TextBands(shot, area), Count(shot, area, IsGlyph)};
        const bool same = now.rows.size() == lines && now.rows == previous->rows &&
                          std::abs(now.pixels - previous->pixels) <= now.pixels / 20;
        *previous = now;
        return same;
    };
}

struct Entry {
    std::string name;
    int points;
};

bool Submit(const std::string& server, const Entry& entry) {
    const std::string table = server + std::string(top10::kTablePath), entries = server + std::string(top10::kEntriesPath);
    top10::Top10Client client;
    return client.Download(table) && client.AddEntry(entry.name, entry.points) &&
           client.Upload(entries, kTop10SigningKey);
}

}  // namespace

TEST(Top10Screen, ShowsTheServicesTableLeavesByThePotAndShowsTheErrorTextWhenTheServiceIsDown) {
    top10test::TempDir dir;
    top10test::ServiceProcess service(dir.Path());
    ASSERT_TRUE(service.Start({"--rate-limit", "0"})) << service.Log();
    const std::vector<Entry> entries = {{"Falke", 4200}, {"Kondor", 1530}, {"Sperber", 735}};
    for (const Entry& e : entries) ASSERT_TRUE(Submit(service.BaseUrl(), e)) << e.name << "\n" << service.Log();

    GameSession session({{"ITOP10_SERVER", service.BaseUrl()}});
    ASSERT_TRUE(session.WaitForMenu()) << session.Game().Log();
    ASSERT_TRUE(session.WaitForShot(GameSession::TitleAtItsHeight)) << "the menu did not settle";

    // The Top-10 object in the menu opens the screen, which shows the service's table. The pointer then
    // waits away from the pot.
    const Point away{700, 120};
    ASSERT_TRUE(session.ClickUntil(Project(-5, -5, 10), [&] { return Top10Shown(session.Grab()); }))
        << session.Game().Log();
    session.MovePointer(away);
    const auto drawn = session.WaitForShot(TextShown(kTableArea, 10), "1-table");
    ASSERT_TRUE(drawn) << "the table was not drawn";
    const Image& table = *drawn;
    // Ten rows, one below the other: the three entries, then seven of " : 0".
    const auto rows = TextBands(table, kTableArea);
    ASSERT_EQ(rows.size(), 10u);
    const int pitch = rows[1].first - rows[0].first;
    EXPECT_GE(pitch, 18);
    EXPECT_LE(pitch, 34);
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_NEAR(rows[i].first - rows[i - 1].first, pitch, 3) << "row " << i;
    auto rowWidth = [&](size_t i) {
        const Rect row{kTableArea.x0, rows[i].first, kTableArea.x1, rows[i].second + 1};
        int right = row.x1 - 1;
        while (right > row.x0 && Count(table, {right, row.y0, right + 1, row.y1}, IsGlyph) == 0) --right;
        return right - LeftmostX(table, row, IsGlyph);
    };
    for (size_t i = 3; i < rows.size(); ++i) EXPECT_LT(rowWidth(i), rowWidth(2) / 2) << "row " << i << " is empty";

    // The names and points can be read.
    const std::string text = ReadText(table, kTableArea, IsGlyph, session.Folder() + "/1-table-read.png");
    std::printf("table read:\n%s", text.c_str());
    ASSERT_FALSE(text.empty()) << "tesseract gave nothing";
    for (const Entry& e : entries) {
        const std::string line = LineWith(text, e.name);
        EXPECT_FALSE(line.empty()) << e.name << " not read in:\n" << text;
        bool points = false;
        for (const std::string& w : Words(line)) points = points || EditDistance(w, std::to_string(e.points)) <= 1;
        EXPECT_TRUE(points) << e.points << " not read in: " << line;
    }

    // Pointing at the pot shows the hint "Zurueck" centred on the pointer, faded in. The camera stands at
    // (100, 30, 0), the pot at (105, 25, 15).
    const Point pot = Project(5, -5, 15);
    const Image withoutHint = session.Shot("2-pointer-away");
    const auto back = Image::LoadBmp(std::string(GAME_DIR) + "/Data/Back.bmp");
    ASSERT_TRUE(back);
    // The hint's picture at about alpha 175 over what lies below it (as the shot without the hint shows it).
    auto hintMatches = [&](const Image& shot) {
        int pixels = 0, matches = 0;
        for (int y = 0; y < back->Height(); ++y)
            for (int x = 0; x < back->Width(); ++x) {
                const Rgb h = back->At(x, y);
                const int sx = int(std::lround(pot.x)) - 118 + x, sy = int(std::lround(pot.y)) - 43 + y;
                if (Near(h, {255, 0, 255}, 0) || sx < 0 || sy < 0 || sx >= 800 || sy >= 600) continue;
                const Rgb under = withoutHint.At(sx, sy);
                const double a = 175.0 / 255.0;
                const Rgb want{int(a * h.r + (1 - a) * under.r), int(a * h.g + (1 - a) * under.g),
                               int(a * h.b + (1 - a) * under.b)};
                ++pixels;
                matches += Near(shot.At(sx, sy), want, 40);
            }
        return double(matches) / std::max(1, pixels);
    };
    EXPECT_LT(hintMatches(withoutHint), 0.25) << "the hint's picture is like the screen below it";
    auto hintShown = [&](const Image& shot) { return hintMatches(shot) > 0.65 && Top10Shown(shot); };
    auto hintGone = [&](const Image& shot) { return hintMatches(shot) < 0.25; };

    // Away from the pot the hint fades out; with it shown a click leaves for the menu.
    session.MovePointer(pot);
    EXPECT_TRUE(session.WaitForShot(hintShown, "3-hint-at-the-pot")) << "no hint at the pot";
    session.MovePointer(away);
    EXPECT_TRUE(session.WaitForShot(hintGone, "4-hint-gone")) << "the hint stays with the pointer away";
    session.MovePointer(pot);
    ASSERT_TRUE(session.WaitForShot(hintShown)) << "no hint at the pot the second time";
    // The button stays down until the menu shows; the pointer goes on to the ground, where the menu's pick (of
    // every frame with the button down) finds nothing to start.
    const Point ground{400, 590};
    ASSERT_TRUE(session.ClickUntil(pot, [&] { return ShowsMenuLogo(session.Grab()); }, ground))
        << "not back in the menu";
    session.Shot("5-back-in-the-menu");

    // With the service stopped, the screen shows its error text in place of the table.
    ASSERT_NE(service.Terminate(), -1);
    ASSERT_TRUE(session.ClickUntil(Project(-5, -5, 10), [&] { return Top10Shown(session.Grab()); }));
    ASSERT_TRUE(session.WaitForShot(TextShown(kErrorArea, 7), "6-error-text")) << "no text in place of the table";
    // The glow breathes: in its pale phase the strokes thin out. The text is read until it reads.
    std::string errorText;
    int found = 0;
    WaitUntil(
        [&] {
            errorText = ReadText(session.Grab(), kErrorArea, IsGlyph, session.Folder() + "/6-error-text-read.png");
            found = 0;
            for (const char* word : {"Fehler", "gefunden", "Internetverbindung", "Firewall", "erneut"})
                found += !LineWith(errorText, word).empty();
            return found >= 4;
        },
        kPatience, 300ms);
    EXPECT_GE(found, 4) << errorText;
    EXPECT_TRUE(LineWith(errorText, "Falke").empty()) << errorText;

    // A click without the hint does nothing. The pointer then waits on the menu's ground.
    session.Click(away);
    EXPECT_TRUE(HoldsFor([&] { return Top10Shown(session.Grab()); }, 1500ms)) << "the click without the hint left";
    session.MovePointer(ground);

    // Escape leaves as well; closing the window then ends the program.
    session.X().Key("Escape");
    ASSERT_TRUE(session.WaitForShot(GameSession::MenuShown, "7-menu-after-escape"))
        << "Escape did not lead back to the menu";
    ASSERT_TRUE(session.X().Close(session.Window()));
    const auto code = session.Game().WaitForExit(kPatience);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0) << session.Game().Log();
}
