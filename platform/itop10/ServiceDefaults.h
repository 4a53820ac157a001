// Where the game finds its high-score service and the key it signs entries with. The game builds its
// service texts from these values; the service's defaults and `make play` match them.
#pragma once
#include <string_view>

inline constexpr char kTop10TableUrl[] = "http://127.0.0.1:47310/skarvel3d/top10.txt";
inline constexpr char kTop10EntriesUrl[] = "http://127.0.0.1:47310/skarvel3d/entries";
inline constexpr char kTop10SigningKey[] = "Sk3D-7f2a9c41e8b05d36-Tolm5";

// The service's own address when nothing else is given.
inline constexpr char kTop10DefaultListen[] = "127.0.0.1:47310";

// Replaces scheme, host and port of both addresses (for example http://127.0.0.1:52001), so that the
// unchanged game can be pointed at another service.
inline constexpr char kTop10ServerVariable[] = "ITOP10_SERVER";

// The game keeps these texts at fixed lengths.
static_assert(sizeof(kTop10TableUrl) - 1 == 42);
static_assert(sizeof(kTop10EntriesUrl) - 1 == 40);
static_assert(sizeof(kTop10SigningKey) - 1 == 27);
static_assert(std::string_view(kTop10TableUrl).ends_with("/skarvel3d/top10.txt"));
static_assert(std::string_view(kTop10EntriesUrl).ends_with("/skarvel3d/entries"));
