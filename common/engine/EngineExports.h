// Declarations of the engine's C entry points, for the engine library and its test double: the compiler
// then checks every definition against the one list of entry points.
#pragma once
#include "common/engine/EngineTypes.h"

#define I3D_EXPORT extern "C" __attribute__((visibility("default")))
#define I3D_CALLED(name, signature) I3D_EXPORT AbiFunction<signature> name;
#define I3D_EXTRA(name, signature) I3D_EXPORT AbiFunction<signature> name;
#define I3D_NAMED(name)
#include "common/engine/EntryPoints.def"
#undef I3D_CALLED
#undef I3D_EXTRA
#undef I3D_NAMED

// Beyond the list: called before I3D_CreateContext, looked up by name (see EngineValues.h).
I3D_EXPORT void I3D_SetWindowMode(int32_t mode);
