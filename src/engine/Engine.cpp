#include "src/engine/Engine.h"

#include "common/support/Library.h"

#include <iterator>

namespace engine_binding {
void* EntryTable[kEntryPointCount];
}

namespace {
struct EntryName {
    const char* name;
    bool called;
};
constexpr EntryName kEntryNames[] = {
#define I3D_CALLED(name, signature) {#name, true},
#define I3D_EXTRA(name, signature) {#name, false},
#define I3D_NAMED(name) {#name, false},
#include "common/engine/EntryPoints.def"
#undef I3D_CALLED
#undef I3D_EXTRA
#undef I3D_NAMED
};
static_assert(std::size(kEntryNames) == 270, "the engine has 270 entry points");

void* g_engine = nullptr;
}  // namespace

std::string BindEngine() {
    OpenLibrary("Data\\Irrlicht.dll", LibraryLifetime::UntilExit);  // our engine links the system's Irrlicht; this may fail
    void* engine = OpenLibrary("Data\\I3DEngine.dll", LibraryLifetime::UntilExit);
    g_engine = engine;
    if (!engine) return "Cannot load the engine library Data/I3DEngine.so: " + LibraryError();
    std::string missing;
    for (size_t slot = 0; slot < kEntryPointCount; ++slot) {
        engine_binding::EntryTable[slot] = LibraryEntryPoint(engine, kEntryNames[slot].name);
        if (!engine_binding::EntryTable[slot] && kEntryNames[slot].called && missing.empty())
            missing = kEntryNames[slot].name;
    }
    if (!missing.empty()) return "The engine library Data/I3DEngine.so lacks the entry point " + missing;
    return {};
}

void* OptionalEngineEntry(const char* name) { return g_engine ? LibraryEntryPoint(g_engine, name) : nullptr; }
