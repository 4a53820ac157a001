// Which song the game's recorded sound plays, and from where (OpenAL Soft's wave writer records what the
// game plays, in real time).
#pragma once
#include <string>

namespace e2e {

struct SongCheck {
    bool found = false;
    double correlation = 0.0;
    double startSeconds = 0.0;  // where the song starts in the recording
    std::string Describe() const;
};

// Whether `song` (an Ogg Vorbis file) starts playing within `reach` seconds of `around` (seconds into the
// recording), also where it follows another song without a pause.
SongCheck SongStartsNear(const std::string& recording, double around, const std::string& song, double reach = 3.0);
// Whether the recording holds the start of `song` wherever it begins.
SongCheck SongStartsIn(const std::string& recording, const std::string& song);

}  // namespace e2e
