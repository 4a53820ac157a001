// Damaged files against the engine's loaders in a real window: each is refused before a decoder sees it,
// with one line on stderr naming the file and why, and the program goes on as for a missing file.
#include <gtest/gtest.h>

#include <functional>

#include "platform/i3d/tests/EngineTestKit.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const Bytes& data) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

void PutLe32(Bytes& data, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) data[at + i] = uint8_t(v >> (8 * i));
}
void PutBe32(Bytes& data, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) data[at + i] = uint8_t(v >> (24 - 8 * i));
}

// A sound 16x16 BMP and PNG to damage; the PNG is written by the engine itself.
Bytes GoodBmp() {
    kit::WriteBmp("Data/good.bmp", 16, 16, kit::Rgb{200, 40, 40});
    return ReadAll("Data/good.bmp");
}
Bytes GoodPng() {
    kit::Frame(0xFF336699);
    EXPECT_EQ(I3D_SaveScreenShot("Data/good.png"), 1);
    return ReadAll("Data/good.png");
}

struct Damage {
    const char* name;
    const char* extension;
    std::function<Bytes()> make;
    const char* why;  // part of the engine's line
};

// The same damage as a crafted Burn.bmp: 8 bytes at offset 18 claim 30000x30000 pixels.
Bytes BmpClaimingTooMuch() {
    Bytes b = GoodBmp();
    PutLe32(b, 18, 30000);
    PutLe32(b, 22, 30000);
    return b;
}
Bytes BmpCutShort() {
    Bytes b = GoodBmp();
    b.resize(60);
    return b;
}
Bytes PngCutShort() {
    Bytes b = GoodPng();
    b.resize(b.size() / 2);
    return b;
}
Bytes PngClaimingTooMuch() {
    Bytes b = GoodPng();
    PutBe32(b, 16, 30000);
    PutBe32(b, 20, 30000);
    return b;
}

const std::vector<Damage>& ImageDamage() {
    static const std::vector<Damage> table = {
        {"bmp-header-too-large", ".bmp", BmpClaimingTooMuch, "30000x30000"},
        {"bmp-cut-short", ".bmp", BmpCutShort, "cut short"},
        {"png-header-too-large", ".png", PngClaimingTooMuch, "30000x30000"},
        {"png-cut-short", ".png", PngCutShort, "cut short"},
        {"empty", ".bmp", [] { return Bytes(); }, "empty file"},
        {"wrong-format", ".bmp", [] { return Text("RIFF....WAVEfmt this is a sound, not a picture"); },
         "not a BMP, PNG or JPEG"},
    };
    return table;
}

const std::vector<Damage>& MeshDamage() {
    static const std::vector<Damage> table = {
        {"mesh-count-too-large", ".x", [] { return Text("xof 0303txt 0032\nMesh M {\n4000000000;\n0.0;0.0;0.0;;\n"); },
         "count of 4000000000"},
        {"mesh-cut-short", ".x", [] { return Text("xof 0303tx"); }, "not a .x mesh"},
        {"mesh-empty", ".x", [] { return Bytes(); }, "empty file"},
        {"mesh-wrong-format", ".x", GoodBmp, "not a .x mesh"},
    };
    return table;
}

// The lines the engine wrote to stderr while `load` ran.
std::vector<std::string> StderrLinesOf(const std::function<void()>& load) {
    ::testing::internal::CaptureStderr();
    load();
    std::istringstream text(::testing::internal::GetCapturedStderr());
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

// Loads every damaged file with one loader: one line each, naming the file and the damage, and the same
// result as the loader gives for a missing file. The program's frames go on.
void ExpectEachRefused(const std::vector<Damage>& table, const char* loader,
                       const std::function<Handle(const std::string&)>& load) {
    const bool missingGivesHandle = load("Data\\missing-" + std::string(loader) + ".bmp") != 0;
    for (const Damage& damage : table) {
        SCOPED_TRACE(damage.name);
        const std::string file = std::string(damage.name) + "-" + loader + damage.extension;
        WriteAll(fs::path("Data") / file, damage.make());
        Handle handle = 0;
        const auto lines = StderrLinesOf([&] { handle = load("Data\\" + file); });
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
        EXPECT_EQ(lines[0].rfind("I3DEngine: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(file), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(damage.why), std::string::npos) << lines[0];
        EXPECT_EQ(handle != 0, missingGivesHandle);
        // Asked again: the same answer, no second line.
        EXPECT_TRUE(StderrLinesOf([&] { load("Data\\" + file); }).empty());
        kit::Frame(0xFF6464FF);
    }
}

class DamagedFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests need an X display";
        static bool opened = false;
        if (!opened) {
            ASSERT_EQ(I3D_CreateContext(800, 600, 256, u"Damaged files"), 1);
            opened = true;
        }
        I3D_SetFrameLimit(30000);
        I3D_SetCamera(I3D_CreateCamera());
    }
    kit::GameFolder folder;
};

TEST_F(DamagedFiles, SoundFilesLoadWithoutALine) {
    const Bytes bmp = GoodBmp(), png = GoodPng();
    kit::WriteBoxMesh("Data/box.x", 1.0f);
    const auto lines = StderrLinesOf([] {
        EXPECT_NE(I3D_LoadSprite("Data\\good.bmp", 0), 0);
        EXPECT_NE(I3D_LoadSprite("Data\\good.png", 0), 0);
        EXPECT_NE(I3D_CreateTerrain("Data\\good.bmp", 0, 0, 0, 0, 1, 1, 1, 5, 0), 0);
        EXPECT_NE(I3D_LoadMesh("Data\\box.x", 0), 0);
    });
    EXPECT_TRUE(lines.empty()) << ::testing::PrintToString(lines);
}

TEST_F(DamagedFiles, TexturesAreRefused) {
    ExpectEachRefused(ImageDamage(), "texture", [](const std::string& f) { return I3D_LoadTexture(f.c_str(), 0); });
}

TEST_F(DamagedFiles, SpritesAreRefused) {
    ExpectEachRefused(ImageDamage(), "sprite", [](const std::string& f) { return I3D_LoadSprite(f.c_str(), 0); });
}

TEST_F(DamagedFiles, HeightMapsAreRefused) {
    auto table = ImageDamage();
    // Sound, but one vertex per pixel is more than a terrain may take.
    table.push_back({"height-map-too-wide", ".bmp",
                     [] {
                         kit::WriteBmp("Data/wide.bmp", 3000, 4, kit::Rgb{9, 9, 9});
                         return ReadAll("Data/wide.bmp");
                     },
                     "3000x4"});
    ExpectEachRefused(table, "terrain",
                      [](const std::string& f) { return I3D_CreateTerrain(f.c_str(), 0, 0, 0, 0, 1, 1, 1, 5, 0); });
}

TEST_F(DamagedFiles, MeshesAreRefused) {
    ExpectEachRefused(MeshDamage(), "mesh", [](const std::string& f) { return I3D_LoadMesh(f.c_str(), 0); });
}

TEST_F(DamagedFiles, WaveMeshesAreRefused) {
    ExpectEachRefused(MeshDamage(), "wave",
                      [](const std::string& f) { return I3D_CreateWaveMesh(f.c_str(), 0.3f, 200.0f, 3.0f); });
}

}  // namespace
