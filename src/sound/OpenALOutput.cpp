// The sound output on OpenAL Soft: the default device with one context, one buffer and one source per sound.
#include <AL/al.h>
#include <AL/alc.h>

#include <climits>

#include "src/sound/QuietDeviceOpen.h"
#include "src/sound/SoundOutput.h"

namespace {
// These hold the open device and context. Both are null while sound is closed, and OpenOpenAL
// takes a non-null Device to mean it is already open.
ALCdevice* Device = nullptr;
ALCcontext* Context = nullptr;

// Clears the current context before destroying it. It also handles a half-open state, since
// OpenOpenAL calls it when the context fails.
void CloseOpenAL() {
    alcMakeContextCurrent(nullptr);
    if (Context) alcDestroyContext(Context);
    if (Device) alcCloseDevice(Device);
    Context = nullptr;
    Device = nullptr;
}

bool OpenOpenAL() {
    if (Device) return true;
    {
        // The messages are silenced only while the device opens, because the scope ends right
        // after alcOpenDevice.
        QuietDeviceOpen quiet;
        Device = alcOpenDevice(nullptr);
    }
    if (!Device) return false;
    Context = alcCreateContext(Device, nullptr);
    if (!Context || !alcMakeContextCurrent(Context)) {
        CloseOpenAL();
        return false;
    }
    return true;
}

// Any channel count other than 1 maps to stereo, and any depth other than 8 maps to 16 bits.
// CreateOpenALVoice admits only 1 or 2 channels and 8 or 16 bits.
ALenum BufferFormat(const SoundFormat& format) {
    if (format.channels == 1) return format.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    return format.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

void ReleaseOpenALVoice(SoundVoice& voice) {
    if (voice.source) {
        alSourceStop(voice.source);
        alDeleteSources(1, &voice.source);
    }
    if (voice.buffer) alDeleteBuffers(1, &voice.buffer);
    voice = {};
}

bool CreateOpenALVoice(const SoundFormat& format, const void* samples, std::size_t bytes, SoundVoice& voice) {
    // These limits keep bytes and rate within range of the ALsizei casts below.
    if (!Device || bytes == 0 || bytes > std::size_t(INT_MAX) || format.rate <= 0 || format.rate > INT_MAX)
        return false;
    if ((format.channels != 1 && format.channels != 2) || (format.bitsPerSample != 8 && format.bitsPerSample != 16))
        return false;
    // Clears any earlier error, so each check below sees only the calls made here.
    alGetError();
    SoundVoice made;
    alGenBuffers(1, &made.buffer);
    if (alGetError() != AL_NO_ERROR) return false;
    alBufferData(made.buffer, BufferFormat(format), samples, ALsizei(bytes), ALsizei(format.rate));
    // A source is made only if the buffer took the data, so one check covers both steps.
    if (alGetError() == AL_NO_ERROR) alGenSources(1, &made.source);
    if (alGetError() != AL_NO_ERROR) {
        // ReleaseOpenALVoice deletes only the names that are nonzero, so it undoes a half-made
        // voice.
        ReleaseOpenALVoice(made);
        return false;
    }
    // Music: heard as it is, not placed in the scene.
    alSourcei(made.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(made.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcei(made.source, AL_BUFFER, ALint(made.buffer));
    if (alGetError() != AL_NO_ERROR) {
        ReleaseOpenALVoice(made);
        return false;
    }
    // The caller's voice is written only on success and is left as it was on any failure.
    voice = made;
    return true;
}

bool PlayOpenALVoice(const SoundVoice& voice, bool loop) {
    alGetError();
    // Stopping and rewinding first makes playback start from the beginning even while the source
    // is playing.
    alSourceStop(voice.source);
    alSourceRewind(voice.source);
    alSourcei(voice.source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(voice.source);
    return alGetError() == AL_NO_ERROR;
}

void StopOpenALVoice(const SoundVoice& voice) {
    alSourceStop(voice.source);
    alSourceRewind(voice.source);
}
}  // namespace

// The functions are listed in the order of SoundOutput's fields. The table is built once, on the
// first call.
const SoundOutput& OpenALSoundOutput() {
    static const SoundOutput output{OpenOpenAL,         CloseOpenAL,     CreateOpenALVoice,
                                    ReleaseOpenALVoice, PlayOpenALVoice, StopOpenALVoice};
    return output;
}
