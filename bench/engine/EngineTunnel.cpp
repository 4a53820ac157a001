// The tunnel load through the engine library, as the flight draws it: 1029 quads sent one by one every
// frame, fogged, with the head light. Usage: engine_tunnel uncapped FRAMES | paced FRAMES LIMIT
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/engine/EngineExports.h"
#include "bench/engine/TunnelModel.h"

// CPU seconds of this process so far, the renderer's threads included: steadier than frame rates on a
// machine that is busy with other work.
static double CpuSeconds() {
    // Adds user and system time, the microsecond parts scaled by 1e6: user 1 s 500000 µs and
    // system 0 s 250000 µs give 1.75.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int main(int argc, char** argv) {
    // Arguments are positional, and any that are missing take their defaults: uncapped, 600
    // frames, limit 30. atoi gives 0 for text that is not a number.
    const std::string mode = argc > 1 ? argv[1] : "uncapped";
    const int frames = argc > 2 ? std::atoi(argv[2]) : 600;
    const int limit = argc > 3 ? std::atoi(argv[3]) : 30;
    // The directory is named by the process id, so two runs at once write their textures into
    // different directories.
    const auto dir = std::filesystem::temp_directory_path() / ("engine-tunnel-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Data");
    std::filesystem::current_path(dir);
    // WriteTextures writes to the relative path Data/TexN.bmp, so it has to come after the change
    // of directory.
    tunnel::WriteTextures();

    // Anything other than 1 from the context call ends the run with exit status 1.
    if (I3D_CreateContext(800, 600, 256, u"Tunnel") != 1) return 1;
    const uint32_t fog = 0x008080FF;
    const Handle camera = I3D_CreateFPSCameraEx(100.0f, 0, 0, 0, 0);
    I3D_SetCamera(camera);
    // Slots 0..4 match QuadRef::texture, while the files are numbered from 1, hence t + 1.
    Handle textures[5];
    for (int t = 0; t < 5; ++t)
        textures[t] = I3D_LoadTexture(("Data\\Tex" + std::to_string(t + 1) + ".bmp").c_str(), 0);
    const Handle light = I3D_CreateSpotLight(0, 0, 0, 1000.0f, 0xFF808080);
    I3D_SetLightInnerCone(light, 10.0f);
    I3D_SetLightOuterCone(light, 20.0f);
    I3D_SetLightAmbientColor(light, 0xFF404040);
    // The light is moved 100 units back along z before I3D_SetEntityParent ties it to the camera.
    I3D_MoveEntity(light, 0, 0, -100.0f);
    I3D_SetEntityParent(camera, light);
    I3D_SetFog(fog, 20.0f, 800.0f);
    // The quads are built once, outside the frame loop; each frame sends the same 49 bands of 21,
    // that is 1029.
    const auto quads = tunnel::FrameQuads(tunnel::BuildTunnel());
    // Only "paced" uses LIMIT; any other mode, an unknown one included, runs with a limit of
    // 30000.
    I3D_SetFrameLimit(mode == "paced" ? limit : 30000);

    std::vector<double> presents;
    std::vector<int> reported;
    const auto start = std::chrono::steady_clock::now();
    double cpuStart = 0;
    for (int f = 0; f < frames; ++f) {
        // CPU time is counted from frame 1 on, so the first frame's one-time costs stay out; that
        // is why the divisor below is frames - 1.
        if (f == 1) cpuStart = CpuSeconds();
        // The FPS value is read before each frame's work and kept for the paced report's mean.
        reported.push_back(I3D_GetFPS());
        I3D_WindowEvent();
        I3D_BeginSceneEx(1, 1, fog);
        I3D_StartDrawQuad3D();
        I3D_SetDynamicMaterialFlag(10, 1);
        // Each quad is its own draw call, with its corners in QuadRef order.
        for (const auto& q : quads)
            I3D_DrawQuad3D(textures[q.texture], q.v[0].x, q.v[0].y, q.v[0].z, q.v[1].x, q.v[1].y, q.v[1].z, q.v[2].x,
                           q.v[2].y, q.v[2].z, q.v[3].x, q.v[3].y, q.v[3].z);
        I3D_StopDrawQuad3D();
        I3D_RenderScene();
        I3D_EndScene();
        // Each frame is stamped right after I3D_EndScene, in seconds since the loop began.
        presents.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // For example, 599 measured frames costing 5.99 CPU seconds give 10.00 ms per frame.
    const double cpuMsPerFrame = (CpuSeconds() - cpuStart) * 1000.0 / (frames - 1);
    // The screenshot is taken while the context still exists, before the temporary directory goes.
    if (const char* shot = std::getenv("TUNNEL_SHOT")) I3D_SaveScreenShot(shot);
    // The process leaves the directory before removing it.
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);

    const double seconds = presents.back() - presents.front();
    // n stamps span n - 1 intervals: 601 stamps over 10 s give 60.0 fps.
    const double fps = (presents.size() - 1) / seconds;
    if (mode != "paced") {
        std::printf("engine_fps %.1f cpu_ms_per_frame %.2f\n", fps, cpuMsPerFrame);
        return 0;
    }
    std::vector<double> intervals;
    for (size_t i = 1; i < presents.size(); ++i) intervals.push_back((presents[i] - presents[i - 1]) * 1000.0);
    std::sort(intervals.begin(), intervals.end());
    // The index is p × size, truncated and clamped to the last element; with 599 sorted intervals,
    // p50 is element 299 and p99 is element 593.
    auto pct = [&](double p) { return intervals[std::min(intervals.size() - 1, size_t(p * intervals.size()))]; };
    double reportedMean = 0;
    int counted = 0;
    // The mean skips the first 60 readings. With 60 frames or fewer, counted stays 0 and 0.00 is
    // printed.
    for (size_t i = 60; i < reported.size(); ++i, ++counted) reportedMean += reported[i];
    std::printf("limit %d frames %d mean_fps %.2f p50_ms %.2f p99_ms %.2f max_ms %.2f getfps_mean %.2f\n", limit,
                frames, fps, pct(0.50), pct(0.99), intervals.back(), counted ? reportedMean / counted : 0.0);
    return 0;
}
