/*
 * Lays out modal boxes from font metrics and models the input box's edit line without any window.
 * LayoutBox takes the widest need for the width, clamps it to the screen, then stacks title bar,
 * text, edit line and buttons downwards; MoveBy shifts the result to where the picture sits. The
 * keysym helpers turn X key presses into box actions, typed characters and dead-key accents that
 * ComposeAccent merges into accented letters. EditLine keeps the text with a caret and an anchor;
 * the selection is the span between them.
 */
#include "platform/i3d/BoxModel.h"

#include <cmath>

#include "common/support/CodePage.h"
#include "platform/i3d/TextLayout.h"

namespace i3d {
namespace {

// Distances at scale 1; LayoutBox multiplies each by its scale and rounds.
constexpr int kPadding = 16;        // inside the box's frame
constexpr int kScreenMargin = 8;    // a box never touches the window's edge
constexpr int kGap = 14;            // between text, edit line and buttons
constexpr int kButtonGap = 12;
constexpr int kMinButtonWidth = 96;
constexpr int kMinEditWidth = 340;
constexpr int kMinBoxWidth = 280;

// Keysyms of the Windows-1252 characters outside Latin-1 (0x80-0x9F).
struct KeysymChar {
    // KeysymToChar looks here only after the Latin-1 and Unicode keysym ranges and the keypad
    // keys.
    unsigned long keysym;
    char16_t unit;
};
constexpr KeysymChar kKeysymChars[] = {
    {0x20ac, 0x20AC}, {0xafd, 0x201A}, {0x8f6, 0x0192}, {0xafe, 0x201E}, {0xaae, 0x2026},
    {0xaf1, 0x2020},  {0xaf2, 0x2021}, {0xad5, 0x2030}, {0x1a9, 0x0160}, {0x13bc, 0x0152},
    {0x1ae, 0x017D},  {0xad0, 0x2018}, {0xad1, 0x2019}, {0xad2, 0x201C}, {0xad3, 0x201D},
    {0xae6, 0x2022},  {0xaaa, 0x2013}, {0xaa9, 0x2014}, {0xac9, 0x2122}, {0x1b9, 0x0161},
    {0x13bd, 0x0153}, {0x1be, 0x017E}, {0x13be, 0x0178},
};

struct DeadKey {
    unsigned long keysym;
    char16_t accent;
};
constexpr DeadKey kDeadKeys[] = {
    {0xfe50, u'`'}, {0xfe51, 0xB4}, {0xfe52, u'^'}, {0xfe53, u'~'}, {0xfe57, 0xA8}, {0xfe5b, 0xB8},
};

// Accented letters of Windows-1252 by base letter: grave, acute, circumflex, tilde, diaeresis, cedilla.
struct Accented {
    // The forms follow kAccentOrder's columns; 0 means Windows-1252 has no such letter.
    char16_t letter;
    char16_t forms[6];
};
constexpr Accented kAccented[] = {
    {u'A', {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0}}, {u'a', {0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0}},
    {u'E', {0xC8, 0xC9, 0xCA, 0, 0xCB, 0}},    {u'e', {0xE8, 0xE9, 0xEA, 0, 0xEB, 0}},
    {u'I', {0xCC, 0xCD, 0xCE, 0, 0xCF, 0}},    {u'i', {0xEC, 0xED, 0xEE, 0, 0xEF, 0}},
    {u'O', {0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0}}, {u'o', {0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0}},
    {u'U', {0xD9, 0xDA, 0xDB, 0, 0xDC, 0}},    {u'u', {0xF9, 0xFA, 0xFB, 0, 0xFC, 0}},
    {u'N', {0, 0, 0, 0xD1, 0, 0}},             {u'n', {0, 0, 0, 0xF1, 0, 0}},
    {u'Y', {0, 0xDD, 0, 0, 0x178, 0}},         {u'y', {0, 0xFD, 0, 0, 0xFF, 0}},
    {u'C', {0, 0, 0, 0, 0, 0xC7}},             {u'c', {0, 0, 0, 0, 0, 0xE7}},
};
// An accent's position here selects the column in kAccented, so both orders must stay aligned.
constexpr char16_t kAccentOrder[6] = {u'`', 0xB4, u'^', u'~', 0xA8, 0xB8};

}  // namespace

BoxLayout LayoutBox(const GlyphAtlas& textFont, const GlyphAtlas& titleFont, const BoxContent& content,
                    int screenWidth, int screenHeight, float scale) {
    // Every distance grows with the picture, as the fonts (made at the scaled size by the caller) do.
    const auto at = [scale](int distance) { return int(std::lround(float(distance) * scale)); };
    const int padding = at(kPadding), screenMargin = at(kScreenMargin), gap = at(kGap), buttonGap = at(kButtonGap);
    BoxLayout layout;
    const bool hasText = !content.text.empty();
    const TextExtent text = hasText ? MeasureText(textFont, content.text) : TextExtent{};
    // Only the title's first line is measured, and only that line is drawn.
    const int titleWidth = LineWidth(titleFont, SplitLines(content.title).front());
    const int titleBarHeight = titleFont.lineHeight + at(10);
    const int buttonHeight = textFont.lineHeight + at(14);
    const int editHeight = content.hasEditLine ? textFont.lineHeight + at(10) : 0;

    std::vector<int> buttonWidths;
    int buttonsWidth = 0;
    for (const std::string& label : content.buttons) {
        // A button is its label plus 32 of margin, but at least 96: at scale 1 a 40-wide label
        // gives 96, an 80-wide one 112.
        buttonWidths.push_back(std::max(at(kMinButtonWidth), LineWidth(textFont, label) + at(32)));
        // Every button after the first adds a gap before it, so three 96-wide buttons take
        // 3*96+2*12 = 312.
        buttonsWidth += buttonWidths.back() + (buttonWidths.size() > 1 ? buttonGap : 0);
    }

    // The last term keeps the whole box at least kMinBoxWidth wide once padding is added back.
    int inner = std::max({text.width, titleWidth + at(8), buttonsWidth, content.hasEditLine ? at(kMinEditWidth) : 0,
                          at(kMinBoxWidth) - 2 * padding});
    // Clamped to the screen less its margins; inner is recomputed so the text area, edit line and
    // buttons follow the clamp.
    int width = std::min(inner + 2 * padding, screenWidth - 2 * screenMargin);
    inner = width - 2 * padding;

    // Everything but the text's height; the gap under the text counts only when there is text.
    const int fixed = titleBarHeight + padding + (content.hasEditLine ? editHeight + gap : 0) + buttonHeight +
                      padding + (hasText ? gap : 0);
    int textHeight = text.height;
    int height = fixed + textHeight;
    // A box too tall takes the available height but never less than fixed, so only the text
    // shrinks: fixed 150, text 900 and screen 600 at scale 1 give height 584 and text 434.
    if (height > screenHeight - 2 * screenMargin) {
        height = std::max(fixed, screenHeight - 2 * screenMargin);
        textHeight = std::max(0, height - fixed);
    }

    layout.box = {(screenWidth - width) / 2, (screenHeight - height) / 2, width, height};
    layout.titleBar = {layout.box.x, layout.box.y, width, titleBarHeight};
    layout.titleX = layout.box.x + at(10);
    layout.titleY = layout.box.y + (titleBarHeight - titleFont.lineHeight) / 2;
    // The text area is placed even without text, with height 0.
    int y = layout.box.y + titleBarHeight + padding;
    layout.textArea = {layout.box.x + padding, y, inner, textHeight};
    if (hasText) y += textHeight + gap;
    if (content.hasEditLine) {
        layout.editLine = {layout.box.x + padding, y, inner, editHeight};
        y += editHeight + gap;
    }
    // The buttons are centred as one group on the row below everything else.
    int x = layout.box.x + (width - buttonsWidth) / 2;
    for (int w : buttonWidths) {
        layout.buttons.push_back({x, y, w, buttonHeight});
        x += w + buttonGap;
    }
    return layout;
}

void MoveBy(BoxLayout& layout, int dx, int dy) {
    // The edit line moves too, even when it is empty.
    for (Rect* r : {&layout.box, &layout.titleBar, &layout.textArea, &layout.editLine}) {
        r->x += dx;
        r->y += dy;
    }
    for (Rect& r : layout.buttons) {
        r.x += dx;
        r.y += dy;
    }
    layout.titleX += dx;
    layout.titleY += dy;
}

bool IsTypeable(char16_t unit) {
    // Controls, DEL and the C1 range never pass; any other unit passes only if the conversion does
    // not yield '?', with '?' itself let through explicitly.
    if (unit < 0x20 || unit == 0x7F || (unit >= 0x80 && unit < 0xA0)) return false;
    return unit == u'?' || Utf16ToWin1252Char(unit) != '?';
}

BoxKey KeysymToBoxKey(unsigned long keysym) {
    switch (keysym) {
    // Each key and its keypad twin give the same action.
    case 0xFF0D: case 0xFF8D: return BoxKey::Enter;      // Return, keypad Enter
    case 0xFF1B: return BoxKey::Escape;
    case 0xFF08: return BoxKey::Backspace;
    case 0xFFFF: case 0xFF9F: return BoxKey::Delete;     // with the keypad's
    case 0xFF51: case 0xFF96: return BoxKey::Left;
    case 0xFF53: case 0xFF98: return BoxKey::Right;
    case 0xFF50: case 0xFF95: return BoxKey::Home;
    case 0xFF57: case 0xFF9C: return BoxKey::End;
    default: return BoxKey::Other;
    }
}

char16_t KeysymToChar(unsigned long keysym) {
    // Printable Latin-1 keysyms equal their code points.
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) return char16_t(keysym);
    // Keysyms with the 0x01000000 prefix carry a Unicode code point in the low 24 bits; one beyond
    // 0xFFFF does not fit a char16_t and types nothing.
    if ((keysym & 0xFF000000ul) == 0x01000000ul) {
        const unsigned long code = keysym & 0x00FFFFFFul;
        return code <= 0xFFFF ? char16_t(code) : 0;
    }
    if (keysym >= 0xFFB0 && keysym <= 0xFFB9) return char16_t(u'0' + (keysym - 0xFFB0));  // keypad digits
    switch (keysym) {
    case 0xFF80: return u' ';
    case 0xFFAA: return u'*';
    case 0xFFAB: return u'+';
    case 0xFFAC: return u',';
    case 0xFFAD: return u'-';
    case 0xFFAE: return u'.';
    case 0xFFAF: return u'/';
    case 0xFFBD: return u'=';
    default: break;
    }
    // Dead keys fall outside every range and list above, so they reach this point and return 0.
    for (const KeysymChar& k : kKeysymChars)
        if (k.keysym == keysym) return k.unit;
    return 0;
}

char16_t DeadKeyAccent(unsigned long keysym) {
    for (const DeadKey& d : kDeadKeys)
        if (d.keysym == keysym) return d.accent;
    return 0;
}

char16_t ComposeAccent(char16_t accent, char16_t letter) {
    // Finds the accent's column, then the letter's row; an unknown accent, an unknown letter or a
    // 0 form all give 0, so tilde on 'e' composes nothing.
    for (int form = 0; form < 6; ++form) {
        if (kAccentOrder[form] != accent) continue;
        for (const Accented& a : kAccented)
            if (a.letter == letter) return a.forms[form];
    }
    return 0;
}

EditLine::EditLine(std::u16string text) : text_(std::move(text)) {
    // A long default is cut to kMaxLength before it is selected.
    if (text_.size() > kMaxLength) text_.resize(kMaxLength);
    SelectAll();
}

void EditLine::EraseSelection() {
    const size_t start = SelectionStart();
    // With no selection start equals end, so nothing is erased and only the anchor meets the
    // caret.
    text_.erase(start, SelectionEnd() - start);
    caret_ = anchor_ = start;
}

void EditLine::Type(char16_t unit) {
    if (!IsTypeable(unit)) return;
    // The selection goes first, so typing over a full selected line still replaces it; only then
    // does the length limit refuse a character.
    EraseSelection();
    if (text_.size() >= kMaxLength) return;
    text_.insert(text_.begin() + std::ptrdiff_t(caret_), unit);
    anchor_ = ++caret_;
}

void EditLine::Backspace() {
    if (HasSelection()) {
        EraseSelection();
    } else if (caret_ > 0) {
        // The caret steps back first, then the character now at it is removed.
        text_.erase(--caret_, 1);
        anchor_ = caret_;
    }
}

void EditLine::Delete() {
    if (HasSelection()) {
        EraseSelection();
    } else if (caret_ < text_.size()) {
        // The caret stays put; the text after it moves in.
        text_.erase(caret_, 1);
    }
}

void EditLine::MoveCaret(int delta, bool extend) {
    if (!extend && HasSelection()) {
        // An arrow key first collapses the selection towards its side, as edit fields do.
        PlaceCaret(delta < 0 ? SelectionStart() : SelectionEnd(), false);
        return;
    }
    // A signed sum lets the target go below zero before it is clamped to 0..size, so caret 0 with
    // delta -1 stays at 0.
    const long target = long(caret_) + delta;
    PlaceCaret(size_t(std::max(0l, std::min(long(text_.size()), target))), extend);
}

void EditLine::Home(bool extend) { PlaceCaret(0, extend); }
void EditLine::End(bool extend) { PlaceCaret(text_.size(), extend); }

void EditLine::SelectAll() {
    anchor_ = 0;
    caret_ = text_.size();
}

void EditLine::PlaceCaret(size_t position, bool extend) {
    // Out-of-range positions are clamped to the end; with extend the anchor stays, so the
    // selection grows or shrinks from it.
    caret_ = std::min(position, text_.size());
    if (!extend) anchor_ = caret_;
}

}  // namespace i3d
