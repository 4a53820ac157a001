// The same tunnel drawn by a plain Irrlicht program: one mesh buffer per texture, the same light, fog,
// camera and window. The yardstick for the engine's tunnel frames. Usage: plain_tunnel FRAMES [LIMIT]
// With a limit it paces itself on absolute deadlines and reports the frame intervals, the yardstick for
// the engine's pacing on this machine as it is.
#include <irrlicht.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/engine/TunnelModel.h"

using namespace irr;

// CPU seconds of this process so far, the renderer's threads included: steadier than frame rates on a
// machine that is busy with other work.
static double CpuSeconds() {
    // Adds user and system time, the microsecond parts scaled by 1e6, as in the engine program.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 600;
    // A limit of 0, the default, means no pacing: frames run as fast as the driver allows.
    const int limit = argc > 2 ? std::atoi(argv[2]) : 0;
    // The directory is per process id, and its prefix differs from the engine program's, so both
    // programs can run side by side.
    const auto dir = std::filesystem::temp_directory_path() / ("plain-tunnel-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Data");
    std::filesystem::current_path(dir);
    tunnel::WriteTextures();

    SIrrlichtCreationParameters params;
    // The window size, 800x600, matches the engine context; depth is 24 bits and logging shows
    // errors only.
    params.DriverType = video::EDT_OPENGL;
    params.WindowSize = core::dimension2du(800, 600);
    params.Bits = 32;
    params.ZBufferBits = 24;
    params.LoggingLevel = ELL_ERROR;
    IrrlichtDevice* device = createDeviceEx(params);
    if (!device) return 1;
    video::IVideoDriver* driver = device->getVideoDriver();
    scene::ISceneManager* smgr = device->getSceneManager();
    // This flag affects textures loaded after it, so it must be set before the getTexture calls
    // below.
    driver->setTextureCreationFlag(video::ETCF_ALWAYS_32_BIT, true);

    // The camera sits at the origin looking along +z, the direction in which the rings advance 30
    // units at a time.
    scene::ICameraSceneNode* camera = smgr->addCameraSceneNode(nullptr, core::vector3df(0, 0, 0), core::vector3df(0, 0, 1));
    // As a child of the camera, the light follows it, 100 units behind; its radius and colours are
    // the engine program's.
    scene::ILightSceneNode* light =
        smgr->addLightSceneNode(camera, core::vector3df(0, 0, -100), video::SColorf(video::SColor(0xFF808080)), 1000.0f);
    light->setLightType(video::ELT_SPOT);
    light->getLightData().InnerCone = 10.0f;
    light->getLightData().OuterCone = 20.0f;
    light->getLightData().AmbientColor = video::SColorf(video::SColor(0xFF404040));
    const video::SColor fog(0x008080FF);
    // Linear fog from 20 to 800, as in the I3D_SetFog call; the 0.01 density matters only to
    // exponential fog types.
    driver->setFog(fog, video::EFT_FOG_LINEAR, 20.0f, 800.0f, 0.01f, true, false);

    // Quads are grouped into one buffer per texture. Rings 1..49 use textures (i / 20) % 5, that
    // is 0, 1 and 2, so buffers 3 and 4 stay empty.
    scene::SMesh* mesh = new scene::SMesh();
    scene::SMeshBuffer* buffers[5];
    for (int t = 0; t < 5; ++t) {
        buffers[t] = new scene::SMeshBuffer();
        video::SMaterial& m = buffers[t]->Material;
        m.setTexture(0, driver->getTexture(("Data/Tex" + std::to_string(t + 1) + ".bmp").c_str()));
        m.Lighting = true;
        m.FogEnable = true;
        // Back faces are drawn, so a face shows whichever way its corners wind.
        m.BackfaceCulling = false;
        mesh->addMeshBuffer(buffers[t]);
        // The mesh took its own reference in addMeshBuffer; dropping the one from new leaves the
        // mesh as sole owner.
        buffers[t]->drop();
    }
    for (const auto& q : tunnel::FrameQuads(tunnel::BuildTunnel())) {
        scene::SMeshBuffer* b = buffers[q.texture];
        // Indices are 16-bit and offset by the buffer's vertex count. Buffer 0 holds 19 bands × 21
        // quads × 4 = 1596 vertices, well within range.
        const u16 base = u16(b->Vertices.size());
        core::vector3df c[4];
        for (int k = 0; k < 4; ++k) c[k].set(q.v[k].x, q.v[k].y, q.v[k].z);
        // The face normal comes from the cross product of two edges from corner 0. It is flipped
        // if it points away from the origin, where the camera stands.
        core::vector3df n = (c[1] - c[0]).crossProduct(c[2] - c[0]).normalize();
        if (n.dotProduct(-c[0]) < 0) n = -n;
        const video::SColor white(255, 255, 255, 255);
        // Texture corners follow QuadRef order: the next ring's j and j+1 get v = 0, this ring's
        // get v = 1.
        b->Vertices.push_back(video::S3DVertex(c[0], n, white, core::vector2df(0, 0)));
        b->Vertices.push_back(video::S3DVertex(c[1], n, white, core::vector2df(1, 0)));
        b->Vertices.push_back(video::S3DVertex(c[2], n, white, core::vector2df(0, 1)));
        b->Vertices.push_back(video::S3DVertex(c[3], n, white, core::vector2df(1, 1)));
        // Two triangles, 0-1-2 and 1-3-2, split the quad along the diagonal from corner 1 to
        // corner 2.
        for (u16 i : {0, 1, 2, 1, 3, 2}) b->Indices.push_back(u16(base + i));
    }
    // The boxes were empty while vertices were pushed, so they are computed only now.
    for (int t = 0; t < 5; ++t) buffers[t]->recalculateBoundingBox();
    mesh->recalculateBoundingBox();
    // The static hint lets the driver keep the buffers in hardware, so the vertices are not sent
    // again each frame.
    mesh->setHardwareMappingHint(scene::EHM_STATIC);
    scene::IMeshSceneNode* node = smgr->addMeshSceneNode(mesh);
    // Culling is off, so every quad is drawn each frame, as the engine program draws all 1029.
    node->setAutomaticCulling(scene::EAC_OFF);
    mesh->drop();

    double first = 0, last = 0, cpuStart = 0;
    std::vector<double> intervals;
    const auto start = std::chrono::steady_clock::now();
    auto deadline = start;
    // The loop also stops if device->run() turns false, for example when the window closes.
    for (int f = 0; f < frames && device->run(); ++f) {
        driver->beginScene(true, true, fog);
        smgr->drawAll();
        driver->endScene();
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Each interval runs from the previous frame's stamp, so it includes the previous frame's
        // sleep.
        if (f > 0) intervals.push_back((now - last) * 1000.0);
        if (limit > 0) {
            // Deadlines are absolute, counted from start, so a late wake-up does not push later
            // frames back. At limit 30 each step is 33333 µs.
            deadline += std::chrono::microseconds(1000000 / limit);
            std::this_thread::sleep_until(deadline);
        }
        // The first frame is the reference for both the mean FPS and the CPU time, so its own
        // costs stay out.
        if (f == 0) {
            first = now;
            cpuStart = CpuSeconds();
        }
        last = now;
    }
    const double cpuMsPerFrame = (CpuSeconds() - cpuStart) * 1000.0 / (frames - 1);
    // The screenshot has to be taken before the device is dropped.
    if (const char* shot = std::getenv("TUNNEL_SHOT")) {
        video::IImage* image = driver->createScreenShot();
        if (image) {
            driver->writeImageToFile(image, shot);
            image->drop();
        }
    }
    // The device is dropped before the directory is removed.
    device->drop();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    if (limit > 0) {
        std::sort(intervals.begin(), intervals.end());
        // The index is p × size, truncated and clamped to the last element, as in the engine
        // program.
        auto pct = [&](double p) { return intervals[std::min(intervals.size() - 1, size_t(p * intervals.size()))]; };
        // The mean FPS is frames - 1 intervals over the time between the first and last stamps.
        std::printf("limit %d frames %d mean_fps %.2f p50_ms %.2f p99_ms %.2f max_ms %.2f\n", limit, frames,
                    (frames - 1) / (last - first), pct(0.50), pct(0.99), intervals.back());
        return 0;
    }
    std::printf("plain_fps %.1f cpu_ms_per_frame %.2f\n", (frames - 1) / (last - first), cpuMsPerFrame);
    return 0;
}
