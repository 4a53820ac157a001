// Types at the engine boundary, shared by the program's forwarders and by the engine libraries.
#pragma once
#include <cstdint>

using Handle = int32_t;   // engine object; 0 = none
using Colour = uint32_t;  // 0xAARRGGBB

// Markers for text arguments in signatures: an 8-bit file or font name, and display text that crosses
// the boundary as UTF-16.
struct Name8;
struct Text16;

template <class T> struct AbiType { using type = T; };
template <> struct AbiType<Name8> { using type = const char*; };
template <> struct AbiType<Text16> { using type = const char16_t*; };
template <class T> using Abi = typename AbiType<T>::type;

template <class Signature> struct AbiFunctionType;
template <class R, class... A> struct AbiFunctionType<R(A...)> { using type = Abi<R>(Abi<A>...); };
// The C function type of an entry point, e.g. int(const char16_t*) for int(Text16).
template <class Signature> using AbiFunction = typename AbiFunctionType<Signature>::type;
