// Helpers for the engine's tests in a real window: a scratch game folder with small assets written by the
// test, screenshots read back as pixels, and direct X11 requests (as a window manager would send them).
#pragma once
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/engine/EngineExports.h"

namespace kit {

namespace fs = std::filesystem;

struct Rgb {
    int r = 0, g = 0, b = 0;
};

inline bool Near(Rgb a, Rgb b, int tolerance = 12) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline Rgb FromColour(uint32_t argb) { return {int((argb >> 16) & 255), int((argb >> 8) & 255), int(argb & 255)}; }

inline std::ostream& operator<<(std::ostream& os, Rgb c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// A 24-bit BMP filled with one colour (or a function of x and y).
template <class F> void WriteBmp(const fs::path& path, int width, int height, F colourAt) {
    const int row = (width * 3 + 3) & ~3;
    const uint32_t size = 54 + uint32_t(row) * height;
    std::vector<uint8_t> data(size, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) data[at + i] = uint8_t(v >> (8 * i));
    };
    data[0] = 'B';
    data[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    data[26] = 1;
    data[28] = 24;
    put32(34, uint32_t(row) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = colourAt(x, y);
            uint8_t* p = &data[54 + size_t(height - 1 - y) * row + size_t(x) * 3];
            p[0] = uint8_t(c.b);
            p[1] = uint8_t(c.g);
            p[2] = uint8_t(c.r);
        }
    }
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
}

inline void WriteBmp(const fs::path& path, int width, int height, Rgb colour) {
    WriteBmp(path, width, height, [colour](int, int) { return colour; });
}

// A box centred on the origin, half-size h, as a text .x mesh with normals and texture coordinates.
inline void WriteBoxMesh(const fs::path& path, float h) {
    struct Face {
        float n[3], u[3], v[3];
    };
    const Face faces[6] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    std::vector<std::array<float, 3>> pos, nor;
    std::vector<std::array<float, 2>> uv;
    std::vector<std::array<int, 3>> tris;
    for (const Face& f : faces) {
        const int base = int(pos.size());
        const float su[4] = {-1, -1, 1, 1}, sv[4] = {-1, 1, 1, -1};
        for (int k = 0; k < 4; ++k) {
            std::array<float, 3> p;
            for (int a = 0; a < 3; ++a) p[a] = h * (f.n[a] + su[k] * f.u[a] + sv[k] * f.v[a]);
            pos.push_back(p);
            nor.push_back({f.n[0], f.n[1], f.n[2]});
            uv.push_back({(su[k] + 1) / 2, (1 - sv[k]) / 2});
        }
        for (auto t : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
            // Front faces wind so that (b-a)x(c-a) points outwards.
            const auto& a = pos[base + t[0]];
            const auto& b = pos[base + t[1]];
            const auto& c = pos[base + t[2]];
            const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            const float cr[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                 e1[0] * e2[1] - e1[1] * e2[0]};
            if (cr[0] * f.n[0] + cr[1] * f.n[1] + cr[2] * f.n[2] < 0) std::swap(t[1], t[2]);
            tris.push_back({base + t[0], base + t[1], base + t[2]});
        }
    }
    std::ostringstream x;
    auto list3 = [&](const std::vector<std::array<float, 3>>& v) {
        x << v.size() << ";\n";
        for (size_t i = 0; i < v.size(); ++i)
            x << v[i][0] << ";" << v[i][1] << ";" << v[i][2] << ";" << (i + 1 < v.size() ? "," : ";") << "\n";
    };
    auto faceList = [&]() {
        x << tris.size() << ";\n";
        for (size_t i = 0; i < tris.size(); ++i)
            x << "3;" << tris[i][0] << "," << tris[i][1] << "," << tris[i][2] << ";" << (i + 1 < tris.size() ? "," : ";")
              << "\n";
    };
    x << "xof 0303txt 0032\nMesh Box {\n";
    list3(pos);
    faceList();
    x << "MeshNormals {\n";
    list3(nor);
    faceList();
    // A white material: without one the loader greys the mesh.
    x << "}\nMeshMaterialList {\n1;\n" << tris.size() << ";\n";
    for (size_t i = 0; i < tris.size(); ++i) x << "0" << (i + 1 < tris.size() ? "," : ";") << "\n";
    x << "Material {\n1.0;1.0;1.0;1.0;;\n0.0;\n0.0;0.0;0.0;;\n0.0;0.0;0.0;;\n}\n}\n";
    x << "MeshTextureCoords {\n" << uv.size() << ";\n";
    for (size_t i = 0; i < uv.size(); ++i) x << uv[i][0] << ";" << uv[i][1] << ";" << (i + 1 < uv.size() ? "," : ";") << "\n";
    x << "}\n}\n";
    fs::create_directories(path.parent_path());
    std::ofstream(path) << x.str();
}

// A screenshot read back from the 24-bit BMP the engine writes.
struct Image {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    Rgb At(int x, int y) const { return pixels[size_t(y) * width + x]; }
    // Pixels within the rectangle that are near the colour.
    int Count(Rgb colour, int x0, int y0, int x1, int y1, int tolerance = 12) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += Near(At(x, y), colour, tolerance);
        return n;
    }
};

inline Image ReadBmp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Image img;
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') return img;
    auto get32 = [&](size_t at) { return int32_t(d[at] | d[at + 1] << 8 | d[at + 2] << 16 | uint32_t(d[at + 3]) << 24); };
    const int offset = get32(10), bits = d[28] | d[29] << 8;
    img.width = get32(18);
    const int h = get32(22);
    img.height = std::abs(h);
    const int bytes = bits / 8;
    const int row = (img.width * bytes + 3) & ~3;
    img.pixels.resize(size_t(img.width) * img.height);
    for (int y = 0; y < img.height; ++y) {
        const int srcRow = h > 0 ? img.height - 1 - y : y;
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = &d[offset + size_t(srcRow) * row + size_t(x) * bytes];
            img.pixels[size_t(y) * img.width + x] = {p[2], p[1], p[0]};
        }
    }
    return img;
}

inline Image Screenshot(const std::string& name = "shot.bmp") {
    EXPECT_EQ(I3D_SaveScreenShot(name.c_str()), 1);
    return ReadBmp(name);
}

// A fresh game folder as the working directory, removed afterwards.
class GameFolder {
public:
    GameFolder() {
        dir_ = fs::temp_directory_path() / ("i3d-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::create_directories(dir_ / "Data");
        previous_ = fs::current_path();
        fs::current_path(dir_);
    }
    ~GameFolder() {
        std::error_code ec;
        fs::current_path(previous_, ec);
        // I3D_KEEP_TEST_FILES keeps the folder and its screenshots for a look.
        if (std::getenv("I3D_KEEP_TEST_FILES"))
            std::printf("test files kept in %s\n", dir_.c_str());
        else
            fs::remove_all(dir_, ec);
    }
    const fs::path& Path() const { return dir_; }

private:
    static inline int counter_ = 0;
    fs::path dir_, previous_;
};

// Direct X11 requests, as a window manager or a mouse would make them (in EngineTestKit.cpp).
// What a window manager sends when the user closes the window with this title.
bool SendDeleteWindow(const std::string& title);
// Destroys the window outright from another connection, as `xdotool windowclose` does.
bool DestroyWindow(const std::string& title);
// The window's _NET_WM_NAME (UTF-8).
std::string NetWmName(const std::string& latin1Title);
// Puts the pointer at (x, y) of the window.
void MovePointer(const std::string& title, int x, int y);

inline int Run(const std::string& command) { return std::system(command.c_str()); }

// Frames as the program draws them.
inline void Frame(uint32_t clear, bool clearColour = true) {
    I3D_WindowEvent();
    I3D_BeginSceneEx(clearColour ? 1 : 0, clearColour ? 1 : 0, clear);
    I3D_RenderScene();
    I3D_EndScene();
}

}  // namespace kit
