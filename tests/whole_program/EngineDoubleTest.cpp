// The double's scene model must move entities the way the real engine does, or flight tests lie.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>

#include "common/engine/EngineTypes.h"

namespace {
struct DoubleLibrary {
    void* handle = dlopen(SKARVEL_ENGINE_DOUBLE_PATH, RTLD_NOW | RTLD_LOCAL);
    template <class F> F* Get(const char* name) { return reinterpret_cast<F*>(dlsym(handle, name)); }
};
}  // namespace

TEST(EngineDouble, MovesAlongTheEntitysOwnTurnedAxes) {
    DoubleLibrary lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    auto camera = lib.Get<Handle()>("I3D_CreateCamera")();
    auto rotate = lib.Get<void(Handle, float, float, float)>("I3D_SetEntityRotation");
    auto move = lib.Get<void(Handle, float, float, float)>("I3D_MoveEntity");
    auto x = lib.Get<float(Handle)>("I3D_EntityX");
    auto y = lib.Get<float(Handle)>("I3D_EntityY");
    auto z = lib.Get<float(Handle)>("I3D_EntityZ");

    move(camera, 0, 0, 10);  // unturned: along +Z
    EXPECT_FLOAT_EQ(z(camera), 10);
    rotate(camera, 0, 90, 0);  // a quarter turn of yaw faces +X
    move(camera, 0, 0, 10);
    EXPECT_NEAR(x(camera), 10, 1e-4);
    EXPECT_NEAR(z(camera), 10, 1e-4);
    rotate(camera, 30, 0, 0);  // positive pitch looks down
    move(camera, 0, 0, 2);
    EXPECT_NEAR(y(camera), -1, 1e-4);
}
