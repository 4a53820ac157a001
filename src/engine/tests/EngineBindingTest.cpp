/*
 * Tests for the engine binding: colour packing, the forwarders that turn narrow text into char16_t
 * text for the engine's entry points, the macro-built entry list and its slot numbers, and the
 * heap use of repeated forwarding. Each forwarder test first puts a fake function into a slot of
 * engine_binding::EntryTable, and only then calls the I3D_ forwarder. The fakes leave what they
 * received in lastText or lastName for the test to check. A fake stays in its slot after its test
 * ends, so a later test that needs a particular fake installs it again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "src/engine/Engine.h"

// Alpha is packed into the top byte, then red, green and blue. For example {255, 0, 0, 200} gives
// 0xC8FF0000, because 200 is 0xC8.
TEST(MakeColour, PacksAlphaRedGreenBlue) {
    struct Case { int r, g, b, a; Colour value; } cases[] = {
        {0, 0, 0, 0, 0x00000000u},       {255, 255, 255, 255, 0xFFFFFFFFu},
        {128, 128, 128, 128, 0x80808080u}, {100, 100, 255, 0, 0x006464FFu},
        {255, 0, 0, 200, 0xC8FF0000u},   {128, 128, 255, 0, 0x008080FFu},
    };
    for (const auto& c : cases) EXPECT_EQ(MakeColour(c.r, c.g, c.b, c.a), c.value);
}

namespace {
std::u16string lastText;
std::string lastName;  // a copy: the forwarder frees its own once the call returns
// The forwarder turns this reply back into narrow text, and the test expects "Gr\xFC\xDF".
char16_t answer[] = u"Gr\u00FC\u00DF";
extern "C" int FakeMsgBox(const char16_t* title, const char16_t* text, int style) {
    lastText = std::u16string(title) + u"|" + text;
    // Returning style + 1 shows that the style went in and the result came back: 2 gives 3.
    return style + 1;
}
extern "C" const char16_t* FakeInputBox(const char16_t*, const char16_t*, const char16_t* def) {
    lastText = def;
    return answer;
}
extern "C" const char16_t* FakeNullInputBox(const char16_t*, const char16_t*, const char16_t*) {
    return nullptr;
}
extern "C" int FakeLoadMesh(const char* name, int) {
    lastName = name;
    // The length shows that the whole name arrived: "Data\\Chip.x" has 11 characters.
    return int(std::strlen(name));
}
}  // namespace

TEST(Forwarders, ConvertDisplayTextAndPassNamesUnchanged) {
    // Each slot is indexed by its EntrySlot value and holds an untyped pointer.
    engine_binding::EntryTable[size_t(EntrySlot::I3D_MsgBox)] = (void*)&FakeMsgBox;
    engine_binding::EntryTable[size_t(EntrySlot::I3D_InputBox)] = (void*)&FakeInputBox;
    engine_binding::EntryTable[size_t(EntrySlot::I3D_LoadMesh)] = (void*)&FakeLoadMesh;

    EXPECT_EQ(I3D_MsgBox("Tolm\xB4s", "M\xF6" "chten", 2), 3);
    EXPECT_EQ(lastText, u"Tolm\u00B4s|M\u00F6chten");

    EXPECT_EQ(I3D_InputBox("", "", ""), "Gr\xFC\xDF");
    EXPECT_EQ(lastText, u"");  // an empty text arrives as a lone terminator

    EXPECT_EQ(I3D_LoadMesh("Data\\Chip.x", 0), 11);
    EXPECT_EQ(lastName, "Data\\Chip.x");

    // When the engine answers with a null pointer, the forwarder returns an empty string.
    engine_binding::EntryTable[size_t(EntrySlot::I3D_InputBox)] = (void*)&FakeNullInputBox;
    EXPECT_EQ(I3D_InputBox("a", "b", "c"), "");
}

TEST(EntryList, HasTheExactNamesInTableOrder) {
    std::set<std::string> names;
    size_t called = 0;
// Each kind of entry in the list expands into an insert into the set. Only I3D_CALLED entries are
// also counted. A name listed twice would shrink the set below 270.
#define I3D_CALLED(name, signature) names.insert(#name), ++called;
#define I3D_EXTRA(name, signature) names.insert(#name);
#define I3D_NAMED(name) names.insert(#name);
#include "common/engine/EntryPoints.def"
#undef I3D_CALLED
#undef I3D_EXTRA
#undef I3D_NAMED
    EXPECT_EQ(names.size(), 270u);
    EXPECT_EQ(called, 73u);
    // Names are matched exactly as they are spelled in the list.
    EXPECT_TRUE(names.count("I3D_GetSpriteFromat"));
    EXPECT_TRUE(names.count("I3D_AddPopupMenuSeperator"));
    // Slots follow the order of the list: the first entry is 0 and the last is 269, one slot for
    // each of the 270 names.
    EXPECT_EQ(size_t(EntrySlot::I3D_DrawLine2D), 0u);
    EXPECT_EQ(size_t(EntrySlot::I3D_CompressTexture), 269u);
    EXPECT_EQ(size_t(EntrySlot::I3D_CreateContext), 185u);
}

#include <malloc.h>

namespace {
// This fake reads the title and allocates nothing itself.
extern "C" int CountingMsgBox(const char16_t* title, const char16_t*, int) { return title[0]; }
}  // namespace

// mallinfo2().uordblks is the number of heap bytes in use. It must be the same after a million
// calls, so each call must free the text copies it made.
TEST(Forwarders, ManyCallsLeaveMemoryWhereItWas) {
    engine_binding::EntryTable[size_t(EntrySlot::I3D_MsgBox)] = (void*)&CountingMsgBox;
    engine_binding::EntryTable[size_t(EntrySlot::I3D_LoadMesh)] = (void*)&FakeLoadMesh;
    std::string title = "Du hast 57 Punkte erziehlt";
    std::string text(300, 'x');  // long enough to need heap blocks for both copies
    // These warm-up calls let any one-time allocation happen before the first reading.
    I3D_MsgBox(title, text, 1);
    I3D_LoadMesh(text, 0);
    size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 1000000; ++i) {
        I3D_MsgBox(title, text, 1);
        I3D_LoadMesh(text, 0);
    }
    EXPECT_EQ(mallinfo2().uordblks, before);
}
