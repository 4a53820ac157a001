// Start-up, the main menu and shutdown.
#pragma once

[[noreturn]] void Startup();
[[noreturn]] void Shutdown();

// Clears the engine's scene and builds the menu's.
void BuildMenuScene();
// One pass per frame until the window closes or the exit object is clicked.
void RunMainMenu();

// The three texts the high-score service needs, built from their stored form.
void BuildServiceTexts();
