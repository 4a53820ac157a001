// The modal boxes' layout, edit line and typed characters, without a window.
#include <gtest/gtest.h>

#include "platform/i3d/BoxModel.h"
#include "platform/i3d/TextLayout.h"

namespace i3d {
namespace {

// Built once for all tests: a failed build is reported by the first test that asks, and later
// tests reuse the same atlas.
const GlyphAtlas& BoxFont() {
    static const GlyphAtlas atlas = [] {
        GlyphAtlas a;
        std::string error;
        EXPECT_TRUE(BuildGlyphAtlas(FindFontFile("Arial"), 17, a, error)) << error;
        return a;
    }();
    return atlas;
}

// Edges may touch: a rectangle equal to outer counts as inside.
bool Inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// Apart when separated on either axis; sharing an edge (a.x + a.width == b.x) still counts as
// apart.
bool Apart(const Rect& a, const Rect& b) {
    return a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
}

// Checks against the 800x600 screen that every LayoutBox call here uses. Buttons are compared only
// with their neighbour before them, not with every other button.
void ExpectWellFormed(const BoxLayout& layout, const BoxContent& content) {
    const Rect screen{0, 0, 800, 600};
    EXPECT_TRUE(Inside(layout.box, screen));
    EXPECT_TRUE(Inside(layout.titleBar, layout.box));
    EXPECT_TRUE(Inside(layout.textArea, layout.box));
    // ASSERT leaves only this helper, so the loop never indexes past either vector when the counts
    // differ.
    ASSERT_EQ(layout.buttons.size(), content.buttons.size());
    for (size_t i = 0; i < layout.buttons.size(); ++i) {
        EXPECT_TRUE(Inside(layout.buttons[i], layout.box));
        EXPECT_TRUE(Apart(layout.buttons[i], layout.textArea));
        EXPECT_TRUE(Apart(layout.buttons[i], layout.titleBar));
        // A button is at least as wide as its label in the text font.
        EXPECT_GE(layout.buttons[i].width, LineWidth(BoxFont(), content.buttons[i]));
        if (i > 0) {
            EXPECT_TRUE(Apart(layout.buttons[i], layout.buttons[i - 1]));
        }
    }
    if (content.hasEditLine) {
        EXPECT_TRUE(Inside(layout.editLine, layout.box));
        EXPECT_TRUE(Apart(layout.editLine, layout.textArea));
        for (const Rect& b : layout.buttons) EXPECT_TRUE(Apart(layout.editLine, b));
    } else {
        EXPECT_EQ(layout.editLine.width, 0);
    }
}

TEST(BoxLayout, GrowsToFitTheGameEndQuestions) {
    const BoxContent retry{"Du hast 57 Punkte erziehlt",
                           "Es trat ein fehler beim Uploaden der Top10 auf.\n\r(Keine Internet verbindung)\n\r"
                           "M\xF6" "chten sie es nocheinmalversuchen?",
                           {"Ja", "Nein"}, false};
    const BoxContent single{"Du hast 57 Punkte erziehlt", "Kurz", {"OK"}, false};
    const BoxContent name{"Du hast 57 Punkte erziehlt", "Du kannst dich in die Online Top10 eintragen",
                          {"OK", "Abbrechen"}, true};
    for (const BoxContent* content : {&retry, &single, &name}) {
        const BoxLayout layout = LayoutBox(BoxFont(), BoxFont(), *content, 800, 600);
        ExpectWellFormed(layout, *content);
        const TextExtent text = MeasureText(BoxFont(), content->text);
        EXPECT_GE(layout.textArea.width, text.width);
        EXPECT_GE(layout.textArea.height, text.height);
        // Centred in the window.
        EXPECT_NEAR(layout.box.x + layout.box.width / 2, 400, 1);
        EXPECT_NEAR(layout.box.y + layout.box.height / 2, 300, 1);
    }
    const BoxLayout three = LayoutBox(BoxFont(), BoxFont(), retry, 800, 600);
    const BoxLayout one = LayoutBox(BoxFont(), BoxFont(), single, 800, 600);
    // retry has two "\n\r" breaks (three lines), single has one line, so the box must grow by
    // exactly two line heights.
    EXPECT_EQ(three.box.height - one.box.height, 2 * BoxFont().lineHeight);
}

TEST(BoxLayout, TooMuchTextIsCutToTheWindowWithButtonsKept) {
    std::string text;
    // Sixty unbroken lines are far taller than the 600-pixel window.
    for (int i = 0; i < 60; ++i) text += "Eine sehr lange Zeile mit vielen Worten, die nicht umgebrochen wird\n\r";
    const BoxContent content{"Titel", text, {"Ja", "Nein"}, false};
    const BoxLayout layout = LayoutBox(BoxFont(), BoxFont(), content, 800, 600);
    ExpectWellFormed(layout, content);
    EXPECT_LT(layout.textArea.height, MeasureText(BoxFont(), text).height);
    EXPECT_LE(layout.box.width, 800 - 16);
}

TEST(EditLine, DefaultTextIsSelectedSoTypingReplacesIt) {
    // The default text starts fully selected, 0 to 4.
    EditLine edit(u"Name");
    EXPECT_EQ(edit.SelectionStart(), 0u);
    EXPECT_EQ(edit.SelectionEnd(), 4u);
    // The first character replaces the selection; the rest are appended after it.
    for (char16_t c : std::u16string(u"zest")) edit.Type(c);
    EXPECT_EQ(edit.Text(), u"zest");
    EXPECT_FALSE(edit.HasSelection());
}

TEST(EditLine, EditingKeysWorkLikeAnEditField) {
    EditLine edit(u"Name");
    // Trace: End puts the caret at 4; Backspace gives "Nam" with the caret at 3; moving it 2 left
    // puts it at 1; ü goes in there.
    edit.End(false);
    edit.Backspace();
    EXPECT_EQ(edit.Text(), u"Nam");
    edit.MoveCaret(-2, false);
    edit.Type(u'\u00FC');  // ü
    EXPECT_EQ(edit.Text(), u"N\u00FCam");
    edit.Home(false);
    edit.Delete();
    EXPECT_EQ(edit.Text(), u"\u00FCam");
    // The caret is at 0 after Delete, so this puts it at 1 and End with shift selects 1 to 3,
    // "am".
    edit.MoveCaret(1, false);
    edit.End(true);
    EXPECT_EQ(edit.SelectionStart(), 1u);
    edit.Type(u'\u00DF');  // ß replaces "am"
    EXPECT_EQ(edit.Text(), u"\u00FC\u00DF");
    edit.SelectAll();
    edit.Backspace();
    EXPECT_EQ(edit.Text(), u"");
    // On an empty line, Backspace, Delete and a shifted move change nothing.
    edit.Backspace();
    edit.Delete();
    edit.MoveCaret(-5, true);
    EXPECT_EQ(edit.Text(), u"");
    // An arrow without shift ends a selection at its side.
    EditLine selected(u"abc");
    // "abc" starts selected 0 to 3; a left arrow collapses the selection to its left edge rather
    // than moving one place from the caret.
    selected.MoveCaret(-1, false);
    EXPECT_EQ(selected.Caret(), 0u);
    EXPECT_FALSE(selected.HasSelection());
}

TEST(EditLine, TakesWindows1252CharactersOnly) {
    EditLine edit(u"");
    // Tab (twice), U+0081 (unassigned in Windows-1252), DEL and a CJK character are dropped; the
    // euro sign, œ and the no-break space are kept.
    for (char16_t c : std::u16string(u"\u20AC\u00E4\u00B4\u0153?\t\u0081\u007F\u4E2D\u0009\u00A0x")) edit.Type(c);
    EXPECT_EQ(edit.Text(), u"\u20AC\u00E4\u00B4\u0153?\u00A0x");
    // The default text is cut to the longest name a line holds.
    EditLine longOne(std::u16string(400, u'a'));
    // When the line is full, a typed character is refused rather than pushing one out.
    EXPECT_EQ(longOne.Text().size(), EditLine::kMaxLength);
    longOne.End(false);
    longOne.Type(u'b');
    EXPECT_EQ(longOne.Text().size(), EditLine::kMaxLength);
}

TEST(TypedKeys, KeysymsGiveTheirWindows1252Characters) {
    const struct {
        unsigned long keysym;
        char16_t unit;
    } cases[] = {
        {0x7a, u'z'},      {0xe4, 0xE4},      {0xc4, 0xC4},   {0xdf, 0xDF},   {0xb4, 0xB4},
        {0x20ac, 0x20AC},  {0xad2, 0x201C},   {0x13bd, 0x0153}, {0x1000153, 0x0153}, {0xffb5, u'5'},
        {0xffab, u'+'},    {0xff0d, 0},       {0xffe1, 0},    {0xfe51, 0},    {0x1f600 | 0x1000000, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(KeysymToChar(c.keysym), c.unit) << std::hex << c.keysym;
}

TEST(TypedKeys, EditingKeysAreKnownByTheirKeysyms) {
    EXPECT_EQ(KeysymToBoxKey(0xff0d), BoxKey::Enter);
    // Keypad Enter, Delete and Left count as the plain keys.
    EXPECT_EQ(KeysymToBoxKey(0xff8d), BoxKey::Enter);
    EXPECT_EQ(KeysymToBoxKey(0xff1b), BoxKey::Escape);
    EXPECT_EQ(KeysymToBoxKey(0xff08), BoxKey::Backspace);
    EXPECT_EQ(KeysymToBoxKey(0xff9f), BoxKey::Delete);
    EXPECT_EQ(KeysymToBoxKey(0xff96), BoxKey::Left);
    EXPECT_EQ(KeysymToBoxKey(0xff57), BoxKey::End);
    EXPECT_EQ(KeysymToBoxKey(0x20ac), BoxKey::Other);  // the euro sign types, it edits nothing
    // 0x08 is not the BackSpace keysym (0xff08), so it edits nothing.
    EXPECT_EQ(KeysymToBoxKey(0x08), BoxKey::Other);
}

TEST(TypedKeys, DeadKeysPutTheirAccentOnTheNextLetter) {
    EXPECT_EQ(DeadKeyAccent(0xfe51), 0xB4);  // dead_acute
    EXPECT_EQ(DeadKeyAccent(0xfe52), u'^');
    EXPECT_EQ(DeadKeyAccent(0x61), 0);
    EXPECT_EQ(ComposeAccent(0xB4, u'e'), 0xE9);
    EXPECT_EQ(ComposeAccent(u'^', u'o'), 0xF4);
    EXPECT_EQ(ComposeAccent(0xA8, u'U'), 0xDC);
    EXPECT_EQ(ComposeAccent(u'`', u'a'), 0xE0);
    EXPECT_EQ(ComposeAccent(u'~', u'n'), 0xF1);
    // 0 means no precomposed Windows-1252 letter exists, as for x with an acute or e with a tilde.
    EXPECT_EQ(ComposeAccent(0xB4, u'x'), 0);
    EXPECT_EQ(ComposeAccent(u'~', u'e'), 0);
}

}  // namespace
}  // namespace i3d
