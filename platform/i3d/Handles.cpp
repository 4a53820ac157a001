// Handles: one counter for every kind of object the program holds (entities, textures, sprites, fonts), so
// a handle never names two things and is never reused.
#include "platform/i3d/EngineInternal.h"

namespace i3d {

int32_t NewHandle() {
    static int32_t last = 0;
    return ++last;
}

}  // namespace i3d
