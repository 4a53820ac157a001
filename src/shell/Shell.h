// Start-up, the main menu and shutdown.
#pragma once

[[noreturn]] void Startup();
[[noreturn]] void Shutdown();

// Before the window opens: the menu's song starts decoding on another core meanwhile.
void DecodeMenuSongAhead();
// Starts sound and plays the menu's song looped; the flight's song decodes ahead while the menu runs.
void StartMenuSound();

// Clears the engine's scene and builds the menu's.
void BuildMenuScene();
// One pass per frame until the window closes or the exit object is clicked.
void RunMainMenu();

// The three texts the high-score service needs, built from their stored form.
void BuildServiceTexts();
