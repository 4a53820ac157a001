// Songs decoded ahead on a core of their own, for a load that comes later.
#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include "src/sound/SoundLoading.h"

// Starts decoding the file with these decoders on a thread of its own, below the game's priority, on at most
// `cores` cores (0: all); a second start for the same path does nothing.
void StartSoundPrefetch(const std::vector<SoundDecoder>& decoders, std::string_view path, int cores);
// The samples decoded ahead for this path, once its decode has finished (waiting for it when it still
// runs), and only when the file is still the one decoded; null otherwise. Either way the path's prefetch
// is done with.
std::unique_ptr<DecodedFile> TakeSoundPrefetch(const SoundFileKey& now);
// Forgets every prefetch without waiting: a decode still running stops soon and frees what it made.
void DropSoundPrefetches();
