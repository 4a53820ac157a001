// The flight's tunnel for the benchmarks: 101 irregular rings of 21 points, 30 units apart, and the 49
// bands of 21 quads (1029) that a frame of the flight draws. Deterministic, so both programs draw the same.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace tunnel {

struct Vertex {
    float x, y, z;
};

struct Ring {
    Vertex outline[22];
    int texture;  // 0..4
};

struct QuadRef {
    int texture;
    Vertex v[4];  // as the flight passes them: next ring j, next ring j+1, ring j, ring j+1
};

inline std::vector<Ring> BuildTunnel(uint32_t seed = 12345) {
    auto random = [&seed](int n) {  // 0..n inclusive
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(n + 1));
    };
    std::vector<Ring> rings(101);
    int walkX = 0, walkY = 0;
    for (int i = 0; i <= 100; ++i) {
        float r = std::nearbyint(std::sin(i / 100.0f) * 20 + (random(50) - random(50)) + 100);
        if (r < 10) r = 10;
        walkX += random(50) - random(50);
        walkY += random(50) - random(50);
        float a = 0.0f;
        int j = 0;
        do {
            a += 0.3f;
            auto jitter = [&]() { return random(500) / 100.0f - random(500) / 100.0f; };
            rings[i].outline[j].x = walkX + std::cos(a) * r + jitter();
            rings[i].outline[j].y = walkY + std::sin(a) * r + jitter();
            rings[i].outline[j].z = i * 30.0f + jitter();
            ++j;
        } while (a <= 6.2831855f && j < 21);
        rings[i].outline[21] = rings[i].outline[0];
        rings[i].texture = (i / 20) % 5;
    }
    return rings;
}

inline std::vector<QuadRef> FrameQuads(const std::vector<Ring>& rings) {
    std::vector<QuadRef> quads;
    for (int i = 1; i <= 49; ++i)
        for (int j = 0; j <= 20; ++j)
            quads.push_back({rings[i].texture,
                             {rings[i + 1].outline[j], rings[i + 1].outline[j + 1], rings[i].outline[j],
                              rings[i].outline[j + 1]}});
    return quads;
}

// Five 64x64 24-bit textures Data/Tex1.bmp .. Data/Tex5.bmp, each its own colour pattern.
inline void WriteTextures() {
    for (int t = 0; t < 5; ++t) {
        const int w = 64, h = 64, row = w * 3;
        std::vector<uint8_t> d(54 + row * h, 0);
        auto put32 = [&](size_t at, uint32_t v) {
            for (int k = 0; k < 4; ++k) d[at + k] = uint8_t(v >> (8 * k));
        };
        d[0] = 'B';
        d[1] = 'M';
        put32(2, uint32_t(d.size()));
        put32(10, 54);
        put32(14, 40);
        put32(18, w);
        put32(22, h);
        d[26] = 1;
        d[28] = 24;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &d[54 + y * row + x * 3];
                const bool check = ((x / 8) + (y / 8)) % 2;
                p[0] = uint8_t(check ? 40 * t : 200);
                p[1] = uint8_t(check ? 180 : 60 + 30 * t);
                p[2] = uint8_t(check ? 90 : 255 - 40 * t);
            }
        std::ofstream("Data/Tex" + std::to_string(t + 1) + ".bmp", std::ios::binary)
            .write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
    }
}

}  // namespace tunnel
