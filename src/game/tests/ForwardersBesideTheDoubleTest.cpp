// The game's forwarders and the engine double's entry points of the same names in one program.
#include <gtest/gtest.h>

#include <string>

#include "src/engine/Engine.h"
#include "tests/engine_double/InProcessEngine.h"

// A forwarder whose address is taken is an object the compiler must keep (a sanitized build keeps more of
// them anyway); the program still links, and the call reaches the double.
TEST(ForwardersBesideTheDouble, AForwarderWhoseAddressIsTakenReachesTheDouble) {
    engine_double::InstallInProcess();
    const auto* volatile createFont = &I3D_CreateFont;
    const Handle font = (*createFont)("Arial", 20, 1, 0);
    EXPECT_NE(font, 0);
    ASSERT_EQ(engine_double::Calls().size(), 1u);
    EXPECT_EQ(engine_double::Calls()[0].name, "I3D_CreateFont");
    EXPECT_EQ(engine_double::Calls()[0].args[0], "Arial");
}
