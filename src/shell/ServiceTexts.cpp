#include <array>
#include <cmath>
#include <cstddef>
#include <string>

#include "common/top10/ServiceDefaults.h"
#include "src/shell/Shell.h"
#include "src/highscore/Top10Calls.h"

// The service texts are kept as scaled floats, one per character, so that the address and the key do not
// stand in the program as plain text. Storing happens at compile time only.
namespace {
constexpr float kDivisor = 3.7f;

template <size_t N> struct StoredText {
    std::array<float, N - 1> codes{};
};

template <size_t N> consteval StoredText<N> Store(const char (&text)[N]) {
    StoredText<N> stored;
    for (size_t i = 0; i + 1 < N; ++i) {
        // A small wobble that the rounding takes out again.
        float wobble = float(int(i * 7 % 5) - 2) * 0.1f;
        stored.codes[i] = (float((unsigned char)text[i]) + wobble) * kDivisor;
    }
    return stored;
}

template <size_t N> std::string Rebuild(const StoredText<N>& stored) {
    std::string work;
    for (float code : stored.codes) work += char(long(std::lround(code / kDivisor)) & 0xFF);
    return work;
}

constexpr auto kText1 = Store(kTop10TableUrl);
constexpr auto kText2 = Store(kTop10EntriesUrl);
constexpr auto kText3 = Store(kTop10SigningKey);
static_assert(kText1.codes.size() == 42 && kText2.codes.size() == 40 && kText3.codes.size() == 27);
}  // namespace

void BuildServiceTexts() {
    Top10ServiceText1 = Rebuild(kText1);
    Top10ServiceText2 = Rebuild(kText2);
    Top10ServiceText3 = Rebuild(kText3);
}
