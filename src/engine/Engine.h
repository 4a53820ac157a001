// The binding layer: the program reaches the engine only through these forwarders, one per entry point,
// named like it. Text goes in as the program's 8-bit strings and comes back as them.
#pragma once
#include <cstddef>
#include <string>
#include <type_traits>

#include "common/support/CodePage.h"
#include "common/engine/EngineTypes.h"
#include "common/engine/EngineValues.h"

enum class EntrySlot : size_t {
#define I3D_CALLED(name, signature) name,
#define I3D_EXTRA(name, signature) name,
#define I3D_NAMED(name) name,
#include "common/engine/EntryPoints.def"
#undef I3D_CALLED
#undef I3D_EXTRA
#undef I3D_NAMED
    Count
};
inline constexpr size_t kEntryPointCount = size_t(EntrySlot::Count);

namespace engine_binding {

extern void* EntryTable[kEntryPointCount];

// Puts `replacement` in the slot and gives back what was there: for benchmarks that watch or steer the real
// engine's calls.
template <class F> F* ReplaceEntry(EntrySlot slot, F* replacement) {
    void*& entry = EntryTable[size_t(slot)];
    F* real = reinterpret_cast<F*>(entry);
    entry = reinterpret_cast<void*>(replacement);
    return real;
}

// What the program passes and gets for each boundary type.
template <class T> struct ProgramType { using type = T; };
template <> struct ProgramType<Name8> { using type = const std::string&; };
template <> struct ProgramType<Text16> { using type = const std::string&; };
template <class T> using Program = typename ProgramType<T>::type;
template <class R> using ProgramResult = std::conditional_t<std::is_same_v<R, Text16>, std::string, R>;

// Each text argument lives as a private copy until the call has returned.
template <class T> struct Pass {
    T value;
    explicit Pass(T v) : value(v) {}
    T get() const { return value; }
};
template <> struct Pass<Name8> {
    std::string copy;
    explicit Pass(const std::string& text) : copy(text) {}
    const char* get() const { return copy.c_str(); }
};
template <> struct Pass<Text16> {
    std::u16string wide;
    explicit Pass(const std::string& text) : wide(Win1252ToUtf16(text)) {}
    const char16_t* get() const { return wide.c_str(); }
};

template <EntrySlot Slot, class Signature> struct Forwarder;
template <EntrySlot Slot, class R, class... A> struct Forwarder<Slot, R(A...)> {
    ProgramResult<R> operator()(Program<A>... args) const {
        auto entry = reinterpret_cast<AbiFunction<R(A...)>*>(EntryTable[size_t(Slot)]);
        if constexpr (std::is_same_v<R, void>) {
            entry(Pass<A>(args).get()...);
        } else if constexpr (std::is_same_v<R, Text16>) {
            // The engine keeps its own buffer; the program gets a copy.
            return Utf16ToWin1252(entry(Pass<A>(args).get()...));
        } else {
            return entry(Pass<A>(args).get()...);
        }
    }
};

}  // namespace engine_binding

// Each file has its own forwarders (not inline): an object of the program seen by the linker would carry the
// entry point's own name and clash with a library that defines it, like the engine double in a test program.
#define I3D_CALLED(name, signature) \
    constexpr engine_binding::Forwarder<EntrySlot::name, signature> name{};
#define I3D_EXTRA(name, signature) \
    constexpr engine_binding::Forwarder<EntrySlot::name, signature> name{};
#define I3D_NAMED(name)
#include "common/engine/EntryPoints.def"
#undef I3D_CALLED
#undef I3D_EXTRA
#undef I3D_NAMED

// Loads Data\Irrlicht.dll (may fail) and Data\I3DEngine.dll and fills the entry table. Returns an empty
// text on success, otherwise one line naming the missing file or entry point.
std::string BindEngine();

// An entry point beyond the list, looked up by name: null when the engine library lacks it or is not bound.
void* OptionalEngineEntry(const char* name);

// Shifted and added, not masked: 0xAARRGGBB from parts 0 to 255.
constexpr Colour MakeColour(int32_t red, int32_t green, int32_t blue, int32_t alpha) {
    return Colour(blue) + Colour(green) * 256u + Colour(red) * 65536u + Colour(alpha) * 16777216u;
}
