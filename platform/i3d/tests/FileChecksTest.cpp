// The checks before the decoders, case by case on bytes in memory: what they let through and why they
// refuse the rest. (The loaders' use of them is tested in a real window in DamagedFilesTest.)
#include "platform/i3d/FileChecks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using i3d::FileUse;

// Writes the low n bytes of v little-endian, as BMP headers store them: Put(b, 2, 0x0102, 2) sets
// b[2]=0x02, b[3]=0x01.
void Put(Bytes& b, size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
// Writes big-endian, as PNG stores integers; the cases use it on offsets 16 and 20, the image
// header's width and height.
void PutBe(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

// An uncompressed BMP with a full palette for up to 8 bits, and `change` applied to it.
Bytes Bmp(int width, int height, int bits, const std::function<void(Bytes&)>& change = {}) {
    // Four bytes per palette entry, 2^bits entries: 8 bits gives 1024 bytes, 1 bit gives 8, and
    // more than 8 bits none.
    const uint32_t palette = bits <= 8 ? 4u << bits : 0;
    // Rows round up to whole 4-byte words: 5 pixels at 24 bits is 15 bytes, (120+31)/32*4 = 16.
    const uint32_t row = (uint32_t(width) * bits + 31) / 32 * 4;
    // A 14-byte file header and a 40-byte info header; the zero fill leaves compression (offset
    // 30) at 0, uncompressed. Bmp(5, 3, 24) is 54 + 0 + 48 = 102 bytes.
    Bytes b(54 + palette + row * uint32_t(height), 0);
    b[0] = 'B';
    b[1] = 'M';
    // Offsets: 2 file size, 10 start of pixels, 14 info header size, 18 and 22 width and height,
    // 26 planes, 28 bits per pixel, 34 pixel data size.
    Put(b, 2, uint32_t(b.size()), 4);
    Put(b, 10, 54 + palette, 4);
    Put(b, 14, 40, 4);
    Put(b, 18, uint32_t(width), 4);
    Put(b, 22, uint32_t(height), 4);
    Put(b, 26, 1, 2);
    Put(b, 28, uint32_t(bits), 2);
    Put(b, 34, row * uint32_t(height), 4);
    // The change runs after every field is set, so a case can overwrite one field or truncate.
    if (change) change(b);
    return b;
}

// A 2x2 RGB PNG.
const Bytes kPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xFD, 0xD4, 0x9A, 0x73, 0x00, 0x00, 0x00, 0x12, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xC0, 0x00, 0xC2, 0x0C, 0xFF, 0x81, 0x00, 0x00, 0x1F, 0xEE,
    0x05, 0xFB, 0x0B, 0xD9, 0x68, 0x8B, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};

// Byte 25 is the colour type that PngOfUnknownColourType overwrites.
Bytes Png(const std::function<void(Bytes&)>& change) {
    Bytes b = kPng;
    change(b);
    return b;
}

// SOI, a comment, and a baseline frame header of the given size.
Bytes Jpeg(uint16_t width, uint16_t height, bool withFrame = true) {
    // Start-of-image, then a comment segment whose length 4 counts its own two bytes and "hi".
    Bytes b = {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x04, 'h', 'i'};
    if (withFrame) {
        // A baseline frame header of length 11: precision 8, big-endian height and width, then one
        // component with id 1, sampling 0x11 and table 0.
        const Bytes frame = {
            0xFF,           0xC0, 0x00, 0x0B, 8, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8),
            uint8_t(width), 1,    1,    0x11, 0};
        b.insert(b.end(), frame.begin(), frame.end());
    }
    // End-of-image, so only the frame header is missing when withFrame is false.
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The 1e+30 coordinate still passes: TextX expects no refusal.
const char kMesh[] =
    "xof 0303txt 0032\ntemplate Mesh { <3D82AB44-62DA-11cf-AB39-0020AF71E433> DWORD nVertices; }\n"
    "Mesh M {\n3;\n-1.0;-1.0;0.0;,\n-1.0;1.0;1e+30;,\n1.0;1.0;0.0;;\n1;\n3;0,1,2;;\n}\n";

struct Case {
    const char* name;
    Bytes data;
    FileUse use;
    const char* file;
    // The refusal is matched as a substring of the returned reason.
    const char* refusal;  // "" when the file goes to the decoder
};

// Makes gtest print the case name instead of its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class FileChecks : public ::testing::TestWithParam<Case> {};

TEST_P(FileChecks, PassOrRefuseWithTheReason) {
    const Case& c = GetParam();
    // An empty string means the bytes go on to the decoder; anything else is the reason for
    // refusing them.
    const std::string why = i3d::CheckBytes(c.data.data(), c.data.size(), c.use, c.file);
    if (*c.refusal == '\0') {
        EXPECT_EQ(why, "");
    } else {
        // On failure the full reason is printed beside the expected fragment.
        EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
    }
}

// The name generator makes each name a test name, so names must be unique within a suite.
// BmpOfAnyName shows content, not extension, picks the format; 2050 pixels wide is refused only
// for HeightMap.
INSTANTIATE_TEST_SUITE_P(
    Images, FileChecks,
    ::testing::Values(
        Case{"Bmp24", Bmp(5, 3, 24), FileUse::Image, "a.bmp", ""},
        Case{"Bmp8WithFullPalette", Bmp(5, 3, 8), FileUse::Image, "a.bmp", ""},
        Case{"Bmp1", Bmp(9, 2, 1), FileUse::Image, "a.bmp", ""},
        Case{"Bmp16OfEvenWidth", Bmp(6, 2, 16), FileUse::Image, "a.bmp", ""},
        Case{"BmpOfAnyName", Bmp(5, 3, 24), FileUse::Image, "a.png", ""},
        Case{"BmpClaimingTooManyPixels", Bmp(16, 16, 24, [](Bytes& b) { Put(b, 18, 30000, 4), Put(b, 22, 30000, 4); }),
             FileUse::Image, "a.bmp", "30000x30000"},
        Case{"BmpCutShort",
             [] {
                 // One byte short of the pixel data is enough to refuse.
                 Bytes b = Bmp(16, 16, 24);
                 b.resize(b.size() - 1);
                 return b;
             }(),
             FileUse::Image, "a.bmp", "cut short"},
        Case{"BmpHeaderOnly", Bmp(16, 16, 24, [](Bytes& b) { b.resize(40); }), FileUse::Image, "a.bmp", "cut short"},
        Case{"BmpWithShortPalette", Bmp(5, 3, 8, [](Bytes& b) { Put(b, 10, 54 + 4 * 16, 4); }), FileUse::Image, "a.bmp",
             "palette of 16 colours"},
        Case{"Bmp16OfOddWidth", Bmp(5, 3, 16), FileUse::Image, "a.bmp", "odd width"},
        Case{"BmpRunLengthCompressed", Bmp(5, 3, 8, [](Bytes& b) { Put(b, 30, 1, 4); }), FileUse::Image, "a.bmp",
             "compressed"},
        Case{"BmpTopDown", Bmp(5, 3, 24, [](Bytes& b) { Put(b, 22, uint32_t(-3), 4); }), FileUse::Image, "a.bmp",
             "5x-3"},
        Case{"BmpOldHeader", Bmp(5, 3, 24, [](Bytes& b) { Put(b, 14, 12, 4); }), FileUse::Image, "a.bmp",
             "old BMP header"},
        Case{"BmpDataSizeBeyondTheFile", Bmp(5, 3, 24, [](Bytes& b) { Put(b, 34, 0xFFFFFFF0u, 4); }), FileUse::Image,
             "a.bmp", "pixel data size"},
        Case{"BmpPixelsBeforeTheHeaderEnds", Bmp(5, 3, 24, [](Bytes& b) { Put(b, 10, 20, 4); }), FileUse::Image,
             "a.bmp", "start at byte 20"},
        Case{"Png", kPng, FileUse::Image, "a.png", ""},
        Case{"PngClaimingTooManyPixels", Png([](Bytes& b) { PutBe(b, 16, 30000), PutBe(b, 20, 30000); }),
             FileUse::Image, "a.png", "30000x30000"},
        Case{"PngBomb", Png([](Bytes& b) { PutBe(b, 16, 8000), PutBe(b, 20, 8000); }), FileUse::Image, "a.png",
             "bytes of PNG data can hold"},
        Case{"PngWithoutItsEnd", Png([](Bytes& b) { b.resize(b.size() - 12); }), FileUse::Image, "a.png",
             "ends before its end chunk"},
        Case{"PngChunkPastTheEnd", Png([](Bytes& b) { b.resize(b.size() - 20); }), FileUse::Image, "a.png",
             "runs past"},
        Case{"PngOfUnknownColourType", Png([](Bytes& b) { b[25] = 5; }), FileUse::Image, "a.png", "colour type 5"},
        Case{"Jpeg", Jpeg(640, 480), FileUse::Image, "a.jpg", ""},
        Case{"JpegTooLarge", Jpeg(20000, 10), FileUse::Image, "a.jpg", "20000x10"},
        Case{"JpegWithoutFrame", Jpeg(1, 1, false), FileUse::Image, "a.jpg", "no JPEG frame header"},
        Case{"Empty", Bytes(), FileUse::Image, "a.bmp", "empty file"},
        Case{"NotAnImage", Text("GIF89a and more"), FileUse::Image, "a.gif", "not a BMP, PNG or JPEG"},
        Case{"HeightMap", Bmp(129, 129, 24), FileUse::HeightMap, "h.bmp", ""},
        Case{"HeightMapTooWide", Bmp(2050, 1, 24), FileUse::HeightMap, "h.bmp", "2050x1"},
        Case{"WideImage", Bmp(2050, 1, 24), FileUse::Image, "a.bmp", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Counts of 1048576 (2^20) pass and 1048577 is refused; header checks ignore the name's case, a
// binary .x passes, and a name not ending in .x skips these checks.
INSTANTIATE_TEST_SUITE_P(
    Meshes, FileChecks,
    ::testing::Values(Case{"TextX", Text(kMesh), FileUse::Mesh, "m.x", ""},
                      Case{"TextXOfAnyCase", Text(kMesh), FileUse::Mesh, "M.X", ""},
                      Case{"HugeCount", Text("xof 0303txt 0032\nMesh M {\n4000000000;\n"), FileUse::Mesh, "m.x",
                           "count of 4000000000"},
                      Case{"CountBeyondTheFileAndAMillion", Text("xof 0303txt 0032\nMesh M {\n1048577;\n"),
                           FileUse::Mesh, "m.x", "count of 1048577"},
                      Case{"CountWithinAMillion", Text("xof 0303txt 0032\nMesh M {\n1048576;\n"), FileUse::Mesh, "m.x",
                           ""},
                      Case{"BinaryX", Text("xof 0303bin 0032\x01\x02\x03"), FileUse::Mesh, "m.x", ""},
                      Case{"WrongHeader", Text("this is no mesh at all"), FileUse::Mesh, "m.x", "not a .x mesh"},
                      Case{"CutInTheHeader", Text("xof 0303tx"), FileUse::Mesh, "m.x", "not a .x mesh"},
                      Case{"Empty", Bytes(), FileUse::Mesh, "m.x", "empty file"},
                      Case{"OtherFormatsGoToTheirLoader", Text("o cube\nv 0 0 0\n"), FileUse::Mesh, "m.obj", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
