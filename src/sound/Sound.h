// Numbered sounds, decoded whole into memory and played (looped) by the sound output.
// Every operation reports failure through its result, and a file that cannot be played also with one line
// on stderr; when no sound device could be opened, every operation does nothing and gives 0, and the
// program runs silent.
#pragma once
#include <cstddef>
#include <string_view>

// Opens the default sound device and makes the table of 64 empty slots. Nonzero when sound output is ready.
int StartSound();
// Adds the Ogg Vorbis decoder to the decoder list; only the first call has an effect.
void RegisterOggDecoder();
// Reads the whole file (a program path such as "Data\5.ogg") and decodes it into the number's slot. A file
// that is still the one the slot's sound came from, or one decoded ahead, is not decoded again. A file that
// is missing or cannot be decoded gives 0 and one line on stderr naming it and why.
int LoadSoundFile(int number, std::string_view path);
// Starts decoding the file in the background, below the game's priority, with the decoders registered so
// far, for a later LoadSoundFile of it, which then waits for the decode if it still runs; a file changed in
// between is decoded afresh by the load. Needs no open device, so it may come before StartSound; a start that
// finds no device drops it, and after that it does nothing. `cores` limits the decode to that many cores (1
// leaves the others wholly to the game); 0 uses all of them.
void PrefetchSoundFile(std::string_view path, int cores = 0);
// Decodes WAVE data or data a registered decoder opens into the number's slot, replacing what it held.
// On failure the slot keeps what it held.
int DecodeSoundData(int number, const void* data, std::size_t size);
// Plays the number's sound from its beginning; flags bit 1 loops it. 1 when playing was started.
int PlaySoundNumber(int number, int flags);
// Stops the sound and rewinds it; -1 stops every sound.
void StopSoundNumber(int number);
// Releases the sound and empties its slot.
void FreeSoundNumber(int number);
// Frees every sound and closes the sound device.
void EndSound();
