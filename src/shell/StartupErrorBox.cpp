/*
 * Shows a start-up message on the desktop in a small X11 window with an OK button, calling Xlib
 * only through a table of function pointers looked up in libX11 at run time. The message is
 * wrapped to a pixel width in the chosen font, and the window's size comes from the widest line
 * and the line count. The window is centred on the screen and redrawn on each last Expose. It
 * stays until OK is pressed and released with the left button, Enter, keypad Enter, Escape or
 * space is pressed, or the window manager closes it; then the GC, font, window and display are
 * released.
 */
#include "src/shell/StartupErrorBox.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>

#include <algorithm>
#include <vector>

namespace {

// The Xlib calls the box makes, looked up in libX11 at run time: one list for the table and its loading.
#define XLIB_CALLS(X)                                                                                       \
    X(XOpenDisplay) X(XCloseDisplay) X(XRootWindow) X(XDisplayWidth) X(XDisplayHeight) X(XBlackPixel)       \
    X(XWhitePixel) X(XDefaultDepth) X(XCreateSimpleWindow) X(XDestroyWindow) X(XStoreName) X(XChangeProperty) \
    X(XInternAtom) X(XSetWMProtocols) X(XSetWMNormalHints) X(XSelectInput) X(XMapRaised) X(XNextEvent)      \
    X(XLoadQueryFont) X(XFreeFont) X(XTextWidth) X(XCreateGC) X(XFreeGC) X(XSetFont) X(XSetForeground)      \
    X(XDrawString) X(XFillRectangle) X(XDrawRectangle) X(XLookupKeysym) X(XFlush) X(XMoveWindow)

// Each slot has the exact pointer type of the Xlib function of the same name and stays null until
// Load fills it.
struct Xlib {
#define XLIB_SLOT(name) decltype(&::name) name = nullptr;
    XLIB_CALLS(XLIB_SLOT)
#undef XLIB_SLOT

    bool Load() {
        void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!library) return false;
        bool complete = true;
// The lookup comes before the &&, so every name is still looked up after one fails, and complete
// stays false from then on.
#define XLIB_LOAD(name) complete = (name = reinterpret_cast<decltype(name)>(dlsym(library, #name))) && complete;
        XLIB_CALLS(XLIB_LOAD)
#undef XLIB_LOAD
        return complete;
    }
};

constexpr char kTitle[] = "Skarvel3D - Fehler beim Start";
constexpr char kHeading[] = "Skarvel 3D kann nicht starten:";
constexpr int kMargin = 16, kMaxTextWidth = 560, kButtonWidth = 90, kButtonHeight = 28;

// The message broken at spaces (or anywhere, for a word wider than a line) into lines that fit `width`.
std::vector<std::string> WrapLines(Xlib& x, XFontStruct* font, const std::string& text, int width) {
    std::vector<std::string> lines;
    std::string line;
    // Widths are measured in pixels with the font the box draws in.
    auto fits = [&](const std::string& s) { return x.XTextWidth(font, s.c_str(), int(s.size())) <= width; };
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        // This skips the space; doubled spaces give an empty word, which adds only a separating
        // space to the line.
        at = end + 1;
        std::string joined = line.empty() ? word : line + " " + word;
        if (fits(joined)) {
            line = joined;
            continue;
        }
        // A word that does not fit behind the current line starts a new one.
        if (!line.empty()) lines.push_back(line);
        line.clear();
        // Takes the longest prefix that fits, counting down from one character short; a prefix of
        // one character is taken even if too wide, so the loop always ends.
        while (!fits(word) && word.size() > 1) {
            size_t take = word.size() - 1;
            while (take > 1 && !fits(word.substr(0, take))) --take;
            lines.push_back(word.substr(0, take));
            word.erase(0, take);
        }
        // The rest of the word fits, or is a single character, and begins the next line.
        line = word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

bool ShowStartupErrorBox(const std::string& message) {
    Xlib x;
    if (!x.Load()) return false;
    Display* display = x.XOpenDisplay(nullptr);
    if (!display) return false;
    XFontStruct* font = x.XLoadQueryFont(display, "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso8859-1");
    if (!font) font = x.XLoadQueryFont(display, "fixed");
    if (!font) {
        x.XCloseDisplay(display);
        return false;
    }

    std::vector<std::string> lines = WrapLines(x, font, message, kMaxTextWidth);
    // The heading and a blank line go above the message and count in the width and height like any
    // other line.
    lines.insert(lines.begin(), {kHeading, ""});
    int textWidth = 0;
    for (const std::string& line : lines)
        textWidth = std::max(textWidth, x.XTextWidth(font, line.c_str(), int(line.size())));
    const int lineHeight = font->ascent + font->descent + 2;
    // For example, a widest line of 300 pixels gives 300 + 32 = 332, and text narrower than the
    // button still gives 90 + 32.
    const int width = std::max(textWidth, kButtonWidth) + 2 * kMargin;
    // For example, 4 lines of 15 pixels give 16 + 60 + 16 + 28 + 16 = 136.
    const int height = kMargin + int(lines.size()) * lineHeight + kMargin + kButtonHeight + kMargin;
    // With a width of 332 the button starts at (332 - 90) / 2 = 121, a margin above the bottom
    // edge.
    const int buttonX = (width - kButtonWidth) / 2, buttonY = height - kMargin - kButtonHeight;

    const int screen = DefaultScreen(display);
    const Window root = x.XRootWindow(display, screen);
    const unsigned long black = x.XBlackPixel(display, screen), white = x.XWhitePixel(display, screen);
    // The greys are written as literal pixel values, which are used only at a depth of 24 or more;
    // shallower displays get white.
    const bool trueColour = x.XDefaultDepth(display, screen) >= 24;
    // Centred, but clamped to 0 when the box is larger than the screen.
    const int left = std::max(0, (x.XDisplayWidth(display, screen) - width) / 2);
    const int top = std::max(0, (x.XDisplayHeight(display, screen) - height) / 2);
    Window window = x.XCreateSimpleWindow(display, root, left, top, unsigned(width), unsigned(height), 1, black,
                                          trueColour ? 0xECECEC : white);

    x.XStoreName(display, window, kTitle);
    // The title is set again as UTF-8 in _NET_WM_NAME; the length leaves out the terminating null.
    x.XChangeProperty(display, window, x.XInternAtom(display, "_NET_WM_NAME", False),
                      x.XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(kTitle), int(sizeof kTitle - 1));
    // Equal minimum and maximum sizes keep the window at the computed size.
    XSizeHints hints{};
    hints.flags = PPosition | PMinSize | PMaxSize;
    hints.x = left;
    hints.y = top;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    x.XSetWMNormalHints(display, window, &hints);
    Atom deleteWindow = x.XInternAtom(display, "WM_DELETE_WINDOW", False);
    // With WM_DELETE_WINDOW registered, a close from the window manager arrives as a ClientMessage
    // handled in the loop below.
    x.XSetWMProtocols(display, window, &deleteWindow, 1);
    x.XSelectInput(display, window, ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask);
    x.XMapRaised(display, window);
    x.XMoveWindow(display, window, left, top);

    GC gc = x.XCreateGC(display, window, 0, nullptr);
    x.XSetFont(display, gc, font->fid);
    // Redraws everything: the lines at their baselines, then the filled button, its frame and the
    // centred OK.
    auto draw = [&] {
        x.XSetForeground(display, gc, black);
        for (size_t i = 0; i < lines.size(); ++i)
            x.XDrawString(display, window, gc, kMargin, kMargin + int(i) * lineHeight + font->ascent,
                          lines[i].c_str(), int(lines[i].size()));
        x.XSetForeground(display, gc, trueColour ? 0xD0D0D0 : white);
        x.XFillRectangle(display, window, gc, buttonX, buttonY, kButtonWidth, kButtonHeight);
        x.XSetForeground(display, gc, black);
        x.XDrawRectangle(display, window, gc, buttonX, buttonY, kButtonWidth - 1, kButtonHeight - 1);
        const char ok[] = "OK";
        const int okWidth = x.XTextWidth(font, ok, 2);
        x.XDrawString(display, window, gc, buttonX + (kButtonWidth - okWidth) / 2,
                      buttonY + (kButtonHeight + font->ascent - font->descent) / 2, ok, 2);
        x.XFlush(display);
    };
    auto onButton = [&](int px, int py) {
        return px >= buttonX && px < buttonX + kButtonWidth && py >= buttonY && py < buttonY + kButtonHeight;
    };

    bool pressedOnButton = false, done = false;
    while (!done) {
        XEvent event;
        x.XNextEvent(display, &event);
        switch (event.type) {
        case Expose:
            // Only the last Expose of a series redraws, so one burst of exposures draws once.
            if (event.xexpose.count == 0) draw();
            break;
        case ButtonPress:
            // Only a left-button press inside the button arms it; any other press disarms it.
            pressedOnButton = event.xbutton.button == Button1 && onButton(event.xbutton.x, event.xbutton.y);
            break;
        case ButtonRelease:
            // Both press and release must be inside the button; every release disarms.
            done = pressedOnButton && onButton(event.xbutton.x, event.xbutton.y);
            pressedOnButton = false;
            break;
        case KeyPress: {
            KeySym key = x.XLookupKeysym(&event.xkey, 0);
            done = key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space;
            break;
        }
        case ClientMessage:
            // Other client messages leave done false.
            done = Atom(event.xclient.data.l[0]) == deleteWindow;
            break;
        }
    }
    // Released in reverse order of creation once the box is dismissed.
    x.XFreeGC(display, gc);
    x.XFreeFont(display, font);
    x.XDestroyWindow(display, window);
    x.XCloseDisplay(display);
    return true;
}
