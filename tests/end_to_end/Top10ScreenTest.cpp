// The top-ten screen as a player reaches it: the real game, engine and ITop10 library against a real top10d
// on a free loopback port, with a few entries put in through the client beforehand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/end_to_end/GameSession.h"
#include "common/top10/ServiceDefaults.h"
#include "server/tests/ServiceProcess.h"
#include "platform/itop10/Top10Client.h"

using namespace e2e;
using namespace std::chrono_literals;

namespace {

constexpr Rgb kTop10Fog{140, 96, 255};
bool IsTop10Fog(Rgb c) { return Near(c, kTop10Fog, 12); }

// The screen's own background shows around the table.
bool Top10Shown(const Image& shot) { return !shot.Empty() && Fraction(shot, {420, 60, 800, 260}, IsTop10Fog) > 0.2; }

// The table's top copy in its glowing colour (red and some green over the blue fog); its grey shadows and the
// fog are not.
bool IsGlyph(Rgb c) { return c.r > 153 && c.b < 153 && c.r - c.b > 46; }

// Left of the waving Top-10 mesh and above the pointer's flame; the error text's long first line runs on
// under the mesh.
const Rect kTableArea{30, 110, 325, 380};
const Rect kErrorArea{30, 110, 430, 380};

// Rows of text: runs of pixel rows that hold glyph pixels, gaps of a few rows joined.
std::vector<std::pair<int, int>> TextBands(const Image& shot, Rect area) {
    std::vector<std::pair<int, int>> bands;
    for (int y = area.y0; y < area.y1; ++y) {
        if (Count(shot, {area.x0, y, area.x1, y + 1}, IsGlyph) == 0) continue;
        if (!bands.empty() && y - bands.back().second <= 3)
            bands.back().second = y;
        else
            bands.push_back({y, y});
    }
    return bands;
}

// Reads the text of an area with tesseract: the glyphs black on white, three times enlarged.
std::string ReadText(const Image& shot, Rect area, const std::string& path) {
    constexpr int kScale = 3;
    Image page((area.x1 - area.x0) * kScale, (area.y1 - area.y0) * kScale);
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x)
            page.Set(x, y, IsGlyph(shot.At(area.x0 + x / kScale, area.y0 + y / kScale)) ? Rgb{0, 0, 0} : Rgb{255, 255, 255});
    if (!page.SavePng(path)) return "";
    std::string text;
    if (FILE* ocr = popen(("tesseract '" + path + "' stdout --psm 6 2>/dev/null").c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, ocr)) > 0) text.append(buffer, n);
        pclose(ocr);
    }
    return text;
}

size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line + " ") {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

// A line of the text holding the word (a letter's misreading forgiven), or "".
std::string LineWith(const std::string& text, const std::string& word) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        for (const std::string& w : Words(line))
            if (EditDistance(w, word) <= (word.size() > 4 ? 1u : 0u)) return line;
    return "";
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
    Sleep(500ms);
    auto shown = [&](bool (*test)(const Image&)) {
        return WaitUntil([&] { return test(session.X().Grab(session.Window())); }, 15s);
    };

    // The Top-10 object in the menu opens the screen, which shows the service's table.
    session.Click(Project(-5, -5, 10));
    ASSERT_TRUE(shown(Top10Shown)) << session.Game().Log();
    Sleep(700ms);
    const Image table = session.Shot("1-table");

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
    const std::string text = ReadText(table, kTableArea, session.Folder() + "/1-table-read.png");
    std::printf("table read:\n%s", text.c_str());
    ASSERT_FALSE(text.empty()) << "tesseract gave nothing";
    for (const Entry& e : entries) {
        const std::string line = LineWith(text, e.name);
        EXPECT_FALSE(line.empty()) << e.name << " not read in:\n" << text;
        bool points = false;
        for (const std::string& w : Words(line)) points = points || EditDistance(w, std::to_string(e.points)) <= 1;
        EXPECT_TRUE(points) << e.points << " not read in: " << line;
    }

    // Pointing at the pot shows the hint "Zurueck" centred on the pointer. The camera stands at (100, 30, 0),
    // the pot at (105, 25, 15).
    const Point pot = Project(5, -5, 15);
    session.MovePointer(pot);
    Sleep(1200ms);
    const Image withHint = session.Shot("2-hint-at-the-pot");
    const Point away{700, 120};
    session.MovePointer(away);
    Sleep(1200ms);
    const Image withoutHint = session.Shot("3-pointer-away");
    const auto back = Image::LoadBmp(std::string(GAME_DIR) + "/Data/Back.bmp");
    ASSERT_TRUE(back);
    // The hint's picture at about alpha 175 over what lies below it.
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
    const double with = hintMatches(withHint), without = hintMatches(withoutHint);
    std::printf("hint picture matched: %.2f with the pointer on the pot, %.2f with it away\n", with, without);
    EXPECT_GT(with, 0.65);
    EXPECT_LT(without, 0.25);

    // A click without the hint does nothing; with the hint shown it leaves for the menu.
    session.Click(away);
    Sleep(700ms);
    EXPECT_TRUE(Top10Shown(session.X().Grab(session.Window())));
    session.MovePointer(pot);
    Sleep(1200ms);
    session.Click(pot);
    ASSERT_TRUE(shown(GameSession::MenuShown)) << "not back in the menu";
    session.Shot("4-back-in-the-menu");

    // With the service stopped, the screen shows its error text in place of the table.
    ASSERT_NE(service.Terminate(), -1);
    Sleep(300ms);
    session.Click(Project(-5, -5, 10));
    ASSERT_TRUE(shown(Top10Shown));
    Sleep(700ms);
    const Image error = session.Shot("5-error-text");
    const std::string errorText = ReadText(error, kErrorArea, session.Folder() + "/5-error-text-read.png");
    int found = 0;
    for (const char* word : {"Fehler", "gefunden", "Internetverbindung", "Firewall", "erneut"})
        found += !LineWith(errorText, word).empty();
    EXPECT_GE(found, 4) << errorText;
    EXPECT_TRUE(LineWith(errorText, "Falke").empty()) << errorText;

    // Escape leaves as well; closing the window then ends the program.
    session.X().Key("Escape", 150ms);
    ASSERT_TRUE(shown(GameSession::MenuShown)) << "Escape did not lead back to the menu";
    ASSERT_TRUE(session.X().Close(session.Window()));
    const auto code = session.Game().WaitForExit(10s);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0) << session.Game().Log();
}
