// Modal message and input boxes, drawn in the game window over its last frame with the engine's own
// fonts. The box runs its own loop: it keeps the window answering and redrawn until a button is chosen.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <thread>

#include "common/engine/EngineExports.h"
#include "common/support/CodePage.h"
#include "platform/i3d/BoxModel.h"
#include "platform/i3d/EngineInternal.h"
#include "platform/i3d/TextLayout.h"

namespace i3d {
namespace {

using irr::core::rect;
using irr::s32;
using irr::video::SColor;

constexpr int kEditInset = 5;  // from the edit line's frame to its text
constexpr auto kFrameTime = std::chrono::milliseconds(16);
constexpr auto kCaretBlink = std::chrono::milliseconds(530);

constexpr uint32_t kShadow = 0x60000000u;
constexpr uint32_t kFrame = 0xFF555555u;
constexpr uint32_t kBody = 0xFFF0F0F0u;
constexpr uint32_t kTitleLeft = 0xFF0A246Au;
constexpr uint32_t kTitleRight = 0xFF4A7EBBu;
constexpr uint32_t kTitleText = 0xFFFFFFFFu;
constexpr uint32_t kText = 0xFF000000u;
constexpr uint32_t kButtonFace = 0xFFE1E1E1u;
constexpr uint32_t kButtonHover = 0xFFE5F1FBu;
constexpr uint32_t kButtonPressed = 0xFFCCE4F7u;
constexpr uint32_t kButtonBorder = 0xFFADADADu;
constexpr uint32_t kDefaultBorder = 0xFF0078D7u;  // the first button, the one Enter chooses
constexpr uint32_t kEditFace = 0xFFFFFFFFu;
constexpr uint32_t kEditBorder = 0xFF7A7A7Au;
constexpr uint32_t kSelection = 0xFF0078D7u;
constexpr uint32_t kSelectedText = 0xFFFFFFFFu;

rect<s32> ToIrr(const Rect& r) { return rect<s32>(r.x, r.y, r.x + r.width, r.y + r.height); }

struct Box {
    BoxContent content;
    BoxLayout layout;
    Font* textFont = nullptr;
    Font* titleFont = nullptr;
    std::unique_ptr<EditLine> edit;
    int editScroll = 0;
    bool selectingWithMouse = false;
    char16_t pendingAccent = 0;
    std::deque<TypedKey> presses;  // keysyms of the key presses the renderer is about to deliver
    int hovered = -1;
    int pressed = -1;
    int chosen = -1;
    float scale = 1.f;  // of the picture the box was laid out in
    Area laidOutIn;     // that picture, in the window

    // A distance of the box at the picture's scale.
    int At(int distance) const { return int(std::lround(float(distance) * scale)); }
    std::chrono::steady_clock::time_point caretShown = std::chrono::steady_clock::now();

    int Last() const { return int(content.buttons.size()) - 1; }
    const GlyphAtlas& Metrics() const;
};

const GlyphAtlas& Box::Metrics() const {
    static const GlyphAtlas none = [] {
        GlyphAtlas a;  // no face at all: the box still works, with empty labels
        a.pixelSize = kBoxFontSize;
        a.lineHeight = kBoxFontSize + 3;
        a.ascender = kBoxFontSize;
        return a;
    }();
    return textFont ? textFont->atlas : none;
}

int ButtonAt(const Box& box, int x, int y) {
    for (size_t i = 0; i < box.layout.buttons.size(); ++i)
        if (box.layout.buttons[i].Contains(x, y)) return int(i);
    return -1;
}

int EditTextLeft(const Box& box) { return box.layout.editLine.x + box.At(kEditInset) - box.editScroll; }

int PrefixWidth(const Box& box, size_t length) {
    return LineWidth(box.Metrics(), Utf16ToWin1252(box.edit->Text().substr(0, length)));
}

// The character boundary nearest to x.
size_t EditIndexAt(const Box& box, int x) {
    const std::string text = Utf16ToWin1252(box.edit->Text());
    int left = EditTextLeft(box);
    for (size_t i = 0; i < text.size(); ++i) {
        const int advance = box.Metrics().glyphs[(unsigned char)text[i]].advance;
        if (x < left + advance / 2) return i;
        left += advance;
    }
    return text.size();
}

void TypeCharacter(Box& box, char16_t unit) {
    if (box.pendingAccent) {
        const char16_t accent = box.pendingAccent;
        box.pendingAccent = 0;
        if (const char16_t composed = ComposeAccent(accent, unit)) {
            box.edit->Type(composed);
            return;
        }
        box.edit->Type(accent);
        if (unit == u' ') return;  // accent and space give the accent alone
    }
    box.edit->Type(unit);
}

// The renderer's key code, for the rare press whose keysym was not seen in the queue.
BoxKey FromKeyCode(irr::EKEY_CODE key) {
    switch (key) {
    case irr::KEY_RETURN: return BoxKey::Enter;
    case irr::KEY_ESCAPE: return BoxKey::Escape;
    case irr::KEY_BACK: return BoxKey::Backspace;
    case irr::KEY_DELETE: return BoxKey::Delete;
    case irr::KEY_LEFT: return BoxKey::Left;
    case irr::KEY_RIGHT: return BoxKey::Right;
    case irr::KEY_HOME: return BoxKey::Home;
    case irr::KEY_END: return BoxKey::End;
    default: return BoxKey::Other;
    }
}

void HandleKey(Box& box, const irr::SEvent::SKeyInput& key) {
    // The keysym decides when it is known: the renderer gives keys it does not know the raw X key
    // number, which can collide with another key's code (a "€" would read as Backspace).
    const bool peeked = !box.presses.empty();
    const unsigned long keysym = peeked ? box.presses.front().keysym : 0;
    if (peeked) box.presses.pop_front();
    const BoxKey action = peeked ? KeysymToBoxKey(keysym) : FromKeyCode(key.Key);
    box.caretShown = std::chrono::steady_clock::now();
    if (action == BoxKey::Enter) {
        box.chosen = 0;
        return;
    }
    if (action == BoxKey::Escape) {
        box.chosen = box.Last();
        return;
    }
    if (!box.edit) return;
    EditLine& edit = *box.edit;
    switch (action) {
    case BoxKey::Backspace: edit.Backspace(); box.pendingAccent = 0; return;
    case BoxKey::Delete: edit.Delete(); return;
    case BoxKey::Left: edit.MoveCaret(-1, key.Shift); return;
    case BoxKey::Right: edit.MoveCaret(1, key.Shift); return;
    case BoxKey::Home: edit.Home(key.Shift); return;
    case BoxKey::End: edit.End(key.Shift); return;
    default: break;
    }
    const char16_t unit = peeked ? KeysymToChar(keysym)
                                 : (key.Char >= 0x20 && key.Char <= 0xFF ? char16_t(key.Char) : 0);  // Latin-1
    if (key.Control) {
        if (unit == u'a' || unit == u'A') edit.SelectAll();
        return;  // other shortcuts type nothing
    }
    if (const char16_t accent = peeked ? DeadKeyAccent(keysym) : 0) {
        if (box.pendingAccent) {
            TypeCharacter(box, box.pendingAccent);  // two dead keys give both accents
            edit.Type(accent);
        } else {
            box.pendingAccent = accent;
        }
        return;
    }
    if (unit) TypeCharacter(box, unit);
}

void HandleMouse(Box& box, const irr::SEvent::SMouseInput& mouse) {
    const int x = mouse.X, y = mouse.Y;
    switch (mouse.Event) {
    case irr::EMIE_MOUSE_MOVED:
        box.hovered = ButtonAt(box, x, y);
        if (box.selectingWithMouse) box.edit->PlaceCaret(EditIndexAt(box, x), true);
        break;
    case irr::EMIE_LMOUSE_PRESSED_DOWN:
        box.hovered = box.pressed = ButtonAt(box, x, y);
        if (box.pressed < 0 && box.edit && box.layout.editLine.Contains(x, y)) {
            box.edit->PlaceCaret(EditIndexAt(box, x), mouse.Shift);
            box.selectingWithMouse = true;
            box.caretShown = std::chrono::steady_clock::now();
        }
        break;
    case irr::EMIE_LMOUSE_LEFT_UP:
        if (box.pressed >= 0 && ButtonAt(box, x, y) == box.pressed) box.chosen = box.pressed;
        box.pressed = -1;
        box.selectingWithMouse = false;
        break;
    case irr::EMIE_LMOUSE_DOUBLE_CLICK:
        if (box.edit && box.layout.editLine.Contains(x, y)) box.edit->SelectAll();
        break;
    default: break;
    }
}

bool HandleEvent(Box& box, const irr::SEvent& event) {
    if (event.EventType == irr::EET_KEY_INPUT_EVENT && event.KeyInput.PressedDown) HandleKey(box, event.KeyInput);
    if (event.EventType == irr::EET_MOUSE_INPUT_EVENT) HandleMouse(box, event.MouseInput);
    return true;  // nothing of the box's input reaches the program
}

void DrawEditLine(Box& box) {
    irr::video::IVideoDriver* driver = Driver();
    const Rect& r = box.layout.editLine;
    driver->draw2DRectangle(SColor(kEditFace), ToIrr(r));
    driver->draw2DRectangleOutline(ToIrr(r), SColor(kEditBorder));
    const EditLine& edit = *box.edit;

    // Keep the caret in view when the text is longer than the line.
    const int visible = r.width - 2 * box.At(kEditInset);
    const int caretX = PrefixWidth(box, edit.Caret());
    if (caretX - box.editScroll > visible) box.editScroll = caretX - visible;
    if (caretX < box.editScroll) box.editScroll = caretX;

    const rect<s32> inside(r.x + 2, r.y + 2, r.x + r.width - 2, r.y + r.height - 2);
    const GlyphAtlas& metrics = box.Metrics();
    const int left = EditTextLeft(box);
    const int top = r.y + (r.height - metrics.lineHeight) / 2;
    const std::string text = Utf16ToWin1252(edit.Text());
    if (box.textFont) DrawText(*box.textFont, text, float(left), float(top), 1.f, 1.f, kText, &inside);
    if (edit.HasSelection()) {
        const int from = left + PrefixWidth(box, edit.SelectionStart());
        const int to = left + PrefixWidth(box, edit.SelectionEnd());
        const rect<s32> marked(from, top, to, top + metrics.lineHeight);
        driver->draw2DRectangle(SColor(kSelection), marked, &inside);
        rect<s32> clip = inside;
        clip.clipAgainst(marked);
        if (box.textFont) DrawText(*box.textFont, text, float(left), float(top), 1.f, 1.f, kSelectedText, &clip);
    }
    const auto shown = std::chrono::steady_clock::now() - box.caretShown;
    if ((shown / kCaretBlink) % 2 == 0) {
        const int caretWidth = std::max(1, box.At(1));
        const int x = left + caretX - caretWidth;
        driver->draw2DRectangle(SColor(kText), rect<s32>(x, top, x + caretWidth, top + metrics.lineHeight), &inside);
    }
}

void DrawBox(Box& box) {
    irr::video::IVideoDriver* driver = Driver();
    const BoxLayout& layout = box.layout;
    const rect<s32> whole = ToIrr(layout.box);
    const irr::core::vector2di shadow(box.At(5), box.At(5));
    driver->draw2DRectangle(SColor(kShadow),
                            rect<s32>(whole.UpperLeftCorner + shadow, whole.LowerRightCorner + shadow));
    driver->draw2DRectangle(SColor(kBody), whole);
    const rect<s32> titleBar = ToIrr(layout.titleBar);
    driver->draw2DRectangle(titleBar, SColor(kTitleLeft), SColor(kTitleRight), SColor(kTitleLeft),
                            SColor(kTitleRight));
    driver->draw2DRectangleOutline(whole, SColor(kFrame));
    if (box.titleFont) {
        const std::string title = SplitLines(box.content.title).front();
        DrawText(*box.titleFont, title, float(layout.titleX), float(layout.titleY), 1.f, 1.f, kTitleText, &titleBar);
    }
    if (box.textFont && !box.content.text.empty()) {
        const rect<s32> area = ToIrr(layout.textArea);
        DrawText(*box.textFont, box.content.text, float(layout.textArea.x), float(layout.textArea.y), 1.f, 1.f,
                 kText, &area);
    }
    if (box.edit) DrawEditLine(box);
    const GlyphAtlas& metrics = box.Metrics();
    for (size_t i = 0; i < layout.buttons.size(); ++i) {
        const Rect& b = layout.buttons[i];
        const bool hovered = box.hovered == int(i);
        const bool down = hovered && box.pressed == int(i);
        const rect<s32> r = ToIrr(b);
        driver->draw2DRectangle(SColor(down ? kButtonPressed : hovered ? kButtonHover : kButtonFace), r);
        const SColor border(i == 0 || hovered ? kDefaultBorder : kButtonBorder);
        driver->draw2DRectangleOutline(r, border);
        if (i == 0) driver->draw2DRectangleOutline(rect<s32>(r.UpperLeftCorner + irr::core::vector2di(1, 1),
                                                             r.LowerRightCorner - irr::core::vector2di(1, 1)),
                                                   border);
        if (box.textFont) {
            const std::string& label = box.content.buttons[i];
            const int x = b.x + (b.width - LineWidth(metrics, label)) / 2;
            const int y = b.y + (b.height - metrics.lineHeight) / 2;
            DrawText(*box.textFont, label, float(x), float(y), 1.f, 1.f, kText, &r);
        }
    }
}

// Everything the box changed in the window's handling is put back, however the loop ends.
struct ModalScope {
    irr::gui::ICursorControl* cursor = nullptr;
    bool cursorWasVisible = true;

    explicit ModalScope(Box& box) {
        if (Device()) cursor = Device()->getCursorControl();
        if (cursor) {
            cursorWasVisible = cursor->isVisible();
            cursor->setVisible(true);  // the buttons want the mouse, also in a flight that hides it
        }
        SetModalEventSink([&box](const irr::SEvent& event) { return HandleEvent(box, event); });
    }
    ~ModalScope() {
        SetModalEventSink(nullptr);
        if (cursor && !WindowClosed()) cursor->setVisible(cursorWasVisible);
        SuppressHeldKeysUntilReleased();
        ResetPointer();
    }
};

// The box in the program's picture, at its scale: in the window's real pixels, where the window's mouse
// events arrive. Again whenever the window changes size.
void LayOut(Box& box) {
    const Picture& picture = CurrentPicture();
    box.laidOutIn = picture.real;
    box.scale = picture.Scale();
    const int fontSize = std::max(1, box.At(kBoxFontSize));
    box.textFont = FontOf(kBoxFace, fontSize);
    box.titleFont = FontOf(kBoxFace, fontSize, true);
    const GlyphAtlas& titleMetrics = box.titleFont ? box.titleFont->atlas : box.Metrics();
    box.layout =
        LayoutBox(box.Metrics(), titleMetrics, box.content, picture.real.width, picture.real.height, box.scale);
    MoveBy(box.layout, picture.real.x, picture.real.y);
    box.editScroll = 0;
}

// Shows the box until a button is chosen; returns its index. Closing the window chooses the last one.
int RunBox(Box& box) {
    if (!Device() || !Driver() || WindowClosed()) return box.Last();
    LayOut(box);

    const irr::video::SExposedVideoData& video = Driver()->getExposedVideoData();
    void* display = video.OpenGLLinux.X11Display;
    const unsigned long window = video.OpenGLLinux.X11Window;

    // Key presses queued before the box opened (the key that opened it) belong to the game, not to the
    // edit line.
    SetModalEventSink([](const irr::SEvent& event) { return event.EventType == irr::EET_KEY_INPUT_EVENT; });
    const bool open = PumpWindow();
    SetModalEventSink(nullptr);
    if (!open) return box.Last();

    ModalScope scope(box);
    auto next = std::chrono::steady_clock::now();
    while (box.chosen < 0) {
        const std::vector<TypedKey> presses = PeekKeyPresses(display, window);
        box.presses.assign(presses.begin(), presses.end());
        if (!PumpWindow()) return box.Last();
        if (box.chosen >= 0) break;
        if (!(CurrentPicture().real == box.laidOutIn)) LayOut(box);
        BeginModalFrame();
        DrawBox(box);
        PresentFrameForModal();
        next += kFrameTime;
        const auto now = std::chrono::steady_clock::now();
        if (next < now) next = now;  // a slow frame is not made up for
        std::this_thread::sleep_until(next);
    }
    return box.chosen;
}

std::string Text(const char16_t* text) { return Utf16ToWin1252(text); }

}  // namespace
}  // namespace i3d

using namespace i3d;

// Style 2 asks yes or no ("Ja" 2, "Nein" 0); every other style is a plain message with "OK" (1).
int I3D_MsgBox(const char16_t* title, const char16_t* text, int style) {
    const bool yesNo = style == 2;
    try {
        Box box;
        box.content.title = Text(title);
        box.content.text = Text(text);
        box.content.buttons = yesNo ? std::vector<std::string>{"Ja", "Nein"} : std::vector<std::string>{"OK"};
        const int chosen = RunBox(box);
        return yesNo ? (chosen == 0 ? 2 : 0) : 1;
    } catch (...) {
        return yesNo ? 0 : 1;
    }
}

// The answer stays valid until the next call.
const char16_t* I3D_InputBox(const char16_t* title, const char16_t* prompt, const char16_t* defaultText) {
    static std::u16string answer;
    try {
        answer.clear();
        Box box;
        box.content.title = Text(title);
        box.content.text = Text(prompt);
        box.content.buttons = {"OK", "Abbrechen"};
        box.content.hasEditLine = true;
        // Only what could have been typed is kept of the default, so the answer is always Windows-1252.
        std::u16string initial;
        for (char16_t unit : Win1252ToUtf16(Text(defaultText)))
            if (IsTypeable(unit)) initial += unit;
        box.edit = std::make_unique<EditLine>(initial);
        if (RunBox(box) == 0) answer = box.edit->Text();
    } catch (...) {
        answer.clear();
    }
    return answer.c_str();
}
