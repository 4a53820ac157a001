// A start-up failure shown on the desktop: a player who started the game from a menu sees no terminal.
#pragma once
#include <string>

// Shows the message in a small window of plain X11 with an OK button and waits until it is dismissed (OK,
// Enter, Escape or the window's close). Xlib is loaded at run time, so the game does not link it; without
// Xlib or a display this does nothing. False when no window could be shown.
bool ShowStartupErrorBox(const std::string& message);
