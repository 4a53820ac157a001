#include "src/sound/QuietDeviceOpen.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {
// ALSA's snd_lib_error_handler_t; a null handler puts back the library's own, which prints.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

SetAlsaErrorHandler HandlerSetter(void* alsa) {
    return alsa ? reinterpret_cast<SetAlsaErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler")) : nullptr;
}
}  // namespace

QuietDeviceOpen::QuietDeviceOpen() {
    // Read once, at OpenAL Soft's first call.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    // The same library OpenAL Soft opens for its ALSA backend, so the handler is the one its calls use.
    // Without ALSA installed there is nothing to quieten.
    alsa_ = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (SetAlsaErrorHandler set = HandlerSetter(alsa_)) set(IgnoreAlsaError);
}

QuietDeviceOpen::~QuietDeviceOpen() {
    if (!alsa_) return;
    // Later ALSA trouble on an open device (one unplugged while playing) is worth seeing.
    if (SetAlsaErrorHandler set = HandlerSetter(alsa_)) set(nullptr);
    dlclose(alsa_);
}
