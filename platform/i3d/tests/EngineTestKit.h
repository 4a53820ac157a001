// Helpers for the engine's tests in a real window, on the test kit (tests/common: pictures, the X server): a
// scratch game folder with small assets written by the test, and the engine's own screenshots.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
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
#include "tests/common/Image.h"
#include "tests/common/Screen.h"
#include "tests/common/Wait.h"

namespace kit {

namespace fs = std::filesystem;

// A 24-bit BMP of one colour, or with each pixel's colour from a function of x and y.
inline void WriteBmp(const fs::path& path, int width, int height, const std::function<Rgb(int, int)>& colourAt) {
    fs::create_directories(path.parent_path());
    Paint(width, height, colourAt).SaveBmp(path.string());
}

inline void WriteBmp(const fs::path& path, int width, int height, Rgb colour) {
    WriteBmp(path, width, height, [colour](int, int) { return colour; });
}

// A box centred on the origin, half-size h, as a text .x mesh with normals and texture coordinates; the
// material names a texture file when one is given.
inline void WriteBoxMesh(const fs::path& path, float h, const std::string& texture = "") {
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
    x << "Material {\n1.0;1.0;1.0;1.0;;\n0.0;\n0.0;0.0;0.0;;\n0.0;0.0;0.0;;\n";
    if (!texture.empty()) x << "TextureFilename {\n\"" << texture << "\";\n}\n";
    x << "}\n}\n";
    x << "MeshTextureCoords {\n" << uv.size() << ";\n";
    for (size_t i = 0; i < uv.size(); ++i) x << uv[i][0] << ";" << uv[i][1] << ";" << (i + 1 < uv.size() ? "," : ";") << "\n";
    x << "}\n}\n";
    fs::create_directories(path.parent_path());
    std::ofstream(path) << x.str();
}

// A screenshot as the engine writes it (a 24-bit BMP), read back.
inline Image Screenshot(const std::string& name = "shot.bmp") {
    EXPECT_EQ(I3D_SaveScreenShot(name.c_str()), 1);
    return Image::LoadBmp(name).value_or(Image());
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

// Destroys the window with this title outright from another connection, as `xdotool windowclose` does.
inline bool DestroyWindow(const std::string& title) {
    Screen x;
    const unsigned long window = x.FindWindow(title);
    x.Destroy(window);
    return window != 0;
}

// Frames as the program draws them.
inline void Frame(uint32_t clear, bool clearColour = true) {
    I3D_WindowEvent();
    I3D_BeginSceneEx(clearColour ? 1 : 0, clearColour ? 1 : 0, clear);
    I3D_RenderScene();
    I3D_EndScene();
}

}  // namespace kit
