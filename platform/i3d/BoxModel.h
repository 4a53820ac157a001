// The parts of a modal box that need no window: its layout from the font metrics, the edit line of the
// input box, and which typed characters it takes.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "platform/i3d/GlyphAtlas.h"

namespace i3d {

// Boxes speak in this face at this size, the title in its bold weight.
constexpr const char* kBoxFace = "Arial";
constexpr int kBoxFontSize = 17;

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

struct BoxContent {
    std::string title;                 // Windows-1252
    std::string text;                  // Windows-1252, lines end with "\n\r"
    std::vector<std::string> buttons;  // left to right
    bool hasEditLine = false;
};

struct BoxLayout {
    Rect box;        // the whole box, title bar included
    Rect titleBar;
    int titleX = 0, titleY = 0;
    Rect textArea;   // the message lines are drawn from its top left and clipped to it
    Rect editLine;   // empty without an edit line
    std::vector<Rect> buttons;
};

// Grows the box to fit the title, every line, the edit line and the buttons, centred in the window. A
// box that would not fit is cut to the window; the buttons stay at its bottom. In a picture `scale` times
// the program's size, its distances grow by that much (the fonts given are of the scaled size).
BoxLayout LayoutBox(const GlyphAtlas& textFont, const GlyphAtlas& titleFont, const BoxContent& content,
                    int screenWidth, int screenHeight, float scale = 1.f);
// The whole box moved, for a picture that does not start at the window's corner.
void MoveBy(BoxLayout& layout, int dx, int dy);

// True for the characters an edit line takes: the printable ones of Windows-1252.
bool IsTypeable(char16_t unit);

// The keys a box acts on besides typing.
enum class BoxKey { Other, Enter, Escape, Backspace, Delete, Left, Right, Home, End };
BoxKey KeysymToBoxKey(unsigned long keysym);

// An X keysym to the character it types (0 for keys that type nothing, dead keys included).
char16_t KeysymToChar(unsigned long keysym);
// For a dead key, the accent it puts on the next letter, as its spacing character (´ ` ^ ¨ ~ ¸); else 0.
char16_t DeadKeyAccent(unsigned long keysym);
// The accent put on a letter (é from ´ and e); 0 when Windows-1252 has no such character.
char16_t ComposeAccent(char16_t accent, char16_t letter);

// One line of text with a caret and a selection. Starts with everything selected, so that typing
// replaces the default text.
class EditLine {
public:
    static constexpr size_t kMaxLength = 255;

    explicit EditLine(std::u16string text);

    void Type(char16_t unit);  // replaces the selection; characters that are not typeable are ignored
    void Backspace();
    void Delete();
    void MoveCaret(int delta, bool extend);
    void Home(bool extend);
    void End(bool extend);
    void SelectAll();
    void PlaceCaret(size_t position, bool extend);

    const std::u16string& Text() const { return text_; }
    size_t Caret() const { return caret_; }
    size_t SelectionStart() const { return std::min(caret_, anchor_); }
    size_t SelectionEnd() const { return std::max(caret_, anchor_); }
    bool HasSelection() const { return caret_ != anchor_; }

private:
    void EraseSelection();

    std::u16string text_;
    size_t caret_ = 0;
    size_t anchor_ = 0;
};

}  // namespace i3d
