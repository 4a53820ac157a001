// Start-up, the main menu and shutdown.
#pragma once

[[noreturn]] void Startup();
[[noreturn]] void Shutdown();

// The start-up's steps from the window to the menu's built scene, as every start takes them (the benchmarks
// too). Returns I3D_CreateContext's answer; the game goes on whatever it is.
int OpenWindowAndBuildMenu();
// Before the window opens: the menu's song starts decoding on another core meanwhile.
void DecodeMenuSongAhead();
// Opens the sound device.
void StartMenuSound();
// Once the menu's first frame is shown: loads the menu's song (waiting for its decode if it still runs) and
// plays it looped; the flight's song decodes ahead while the menu runs. Later calls do nothing.
void PlayMenuSongOnce();

// Clears the engine's scene and builds the menu's.
void BuildMenuScene();
// One pass per frame until the window closes or the exit object is clicked.
void RunMainMenu();

// The three texts the high-score service needs, built from their stored form.
void BuildServiceTexts();
