/*
 * Tests of the cheat box, the cheats' effects and the fading banner, all run against the engine
 * double. A test builds its state with FlightOnTheDouble, holds keys with HoldKeys, and scripts
 * the input box's answer with AddScript. It then reads back the engine calls made, through Effects
 * and CallsStartingWith. TypeCheat holds C only for one HandleCheatKey call, so C does not stay
 * held into later calls.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/support/CodePage.h"
#include "common/support/Text.h"
#include "src/game/FlightState.h"
#include "src/game/tests/FlightOnTheDouble.h"

namespace {
// The tests read and set the camera's position through this handle.
constexpr Handle kCamera = 1;

// Types text into the cheat box in one pass with C held.
void TypeCheat(FlightState& s, const std::u16string& text) {
    HoldKeys({kKeyC});
    // The script line gives the box's answer as UTF-8.
    AddScript("inputbox " + Utf16ToUtf8(text));
    HandleCheatKey(s);
    HoldKeys({});
}

struct CodeCase {
    std::u16string typed;
    std::function<void(const FlightState&)> check;
};
}  // namespace

// A code either sets only its own flag and makes no I3D_Set call, or makes exactly one engine call
// and sets no flag. Either way, the flight is marked as cheated, the banner restarts at 255, and
// CheatText holds the Windows-1252 text in upper case.
TEST(CheatCodes, EachCodeInAnyCaseHasItsImmediateEffect) {
    auto flags = [](bool lives, bool slow, bool fast, bool autopilot) {
        return [=](const FlightState& s) {
            EXPECT_EQ(s.InfiniteLives, lives);
            EXPECT_EQ(s.SlowFlight, slow);
            EXPECT_EQ(s.FastFlight, fast);
            EXPECT_EQ(s.Autopilot, autopilot);
            EXPECT_TRUE(CallsStartingWith("I3D_Set").empty());
        };
    };
    auto engineCall = [&](std::string call) {
        return [=](const FlightState& s) {
            EXPECT_EQ(CallsStartingWith("I3D_Set"), std::vector<std::string>{call});
            EXPECT_FALSE(s.InfiniteLives || s.SlowFlight || s.FastFlight || s.Autopilot);
        };
    };
    std::vector<CodeCase> cases = {
        {u"zest", flags(true, false, false, false)},
        {u"GlowWorms", engineCall("I3D_SetLightOuterCone|3|50|=50")},
        {u"vyb", flags(false, true, false, false)},
        {u"QUICK", flags(false, false, true, false)},
        {u"handsFree", flags(false, false, false, true)},
        {u"OpenThrottle", engineCall("I3D_SetFrameLimit|30000")},
        {u"47kvx", engineCall("I3D_SetFrameLimit|30")},
        {u"58KVX", engineCall("I3D_SetFrameLimit|60")},
        {u"69Kvx", engineCall("I3D_SetFrameLimit|90")},
        {u"36kVx", engineCall("I3D_SetFrameLimit|15")},
    };
    // Each code has one case here, so a code added to the table fails this test until it gets a
    // case.
    ASSERT_EQ(cases.size(), kCheatCodes.size());
    for (const CodeCase& c : cases) {
        FlightState s = FlightOnTheDouble();
        TypeCheat(s, c.typed);
        SCOPED_TRACE(Utf16ToWin1252(c.typed));
        c.check(s);
        EXPECT_TRUE(s.Cheated);
        EXPECT_EQ(s.CheaterBanner, 255);
        EXPECT_EQ(s.CheatText, UpperCase(Utf16ToWin1252(c.typed)));
    }
}

TEST(CheatCodes, FindsExactlyTheTenUpperCaseCodes) {
    for (std::string_view text : {"ZEST", "GLOWWORMS", "VYB", "QUICK", "HANDSFREE", "OPENTHROTTLE", "47KVX", "58KVX",
                                  "69KVX", "36KVX"}) {
        const CheatCode* code = FindCheatCode(text);
        ASSERT_NE(code, nullptr) << text;
        EXPECT_EQ(code->Code, text);
    }
    // The box's text is upper-cased before the search; the search itself is exact.
    for (std::string_view text : {"zest", "Quick", "ZEST ", "VY", "CHEATER", ""})
        EXPECT_EQ(FindCheatCode(text), nullptr) << text;
}

TEST(CheatCodes, TextThatIsNotExactlyACodeDoesNothing) {
    // Any extra, missing or leading character, spaces included, keeps the text from matching a
    // code. The input box call is then the only effect.
    for (std::u16string typed : {u"", u" zest", u"ZEST ", u"ze st", u"zes", u"zestzest", u"47 kvx", u"\u00C4ZEST"}) {
        FlightState s = FlightOnTheDouble();
        TypeCheat(s, typed);
        SCOPED_TRACE(Utf16ToWin1252(typed));
        EXPECT_EQ(Effects(), std::vector<std::string>{"I3D_InputBox|Cheats|Hier kannst du Cheats eingeben||=" +
                                                      Utf16ToUtf8(typed)});
        EXPECT_FALSE(s.Cheated);
        EXPECT_EQ(s.CheaterBanner, 0);
        EXPECT_FALSE(s.InfiniteLives);
    }
}

// Without C held, the box never opens and the scripted answer is left unused.
TEST(CheatCodes, TheBoxOpensOnlyWhileCIsHeld) {
    FlightState s = FlightOnTheDouble();
    AddScript("inputbox zest");
    HandleCheatKey(s);
    EXPECT_TRUE(Effects().empty());
    EXPECT_FALSE(s.InfiniteLives);
}

TEST(CheatCodes, ACodeEnteredAgainRepeatsItsEffectAndRestartsTheBanner) {
    FlightState s = FlightOnTheDouble();
    TypeCheat(s, u"glowworms");
    // Ten draws bring the banner down from 255 to 245. Typing the code again sets it back to 255
    // and repeats the engine call.
    for (int pass = 0; pass < 10; ++pass) DrawCheaterBanner(s);
    EXPECT_EQ(s.CheaterBanner, 245);
    TypeCheat(s, u"GLOWWORMS");
    EXPECT_EQ(s.CheaterBanner, 255);
    EXPECT_EQ(CallsStartingWith("I3D_SetLightOuterCone"),
              (std::vector<std::string>{"I3D_SetLightOuterCone|3|50|=50", "I3D_SetLightOuterCone|3|50|=50"}));
}

// Autopilot sets the throttle to 0 and pulls the camera halfway to the axis. X becomes 50 × 0.5 +
// 10 × 0.5 = 30, Y becomes 30 × 0.5 + (−10) × 0.5 = 10, and Z stays the same. Infinite lives sets
// the lives to 10.
TEST(CheatEffects, HoldLivesAndThrottleAndPullHalfwayToTheAxis) {
    FlightState s = FlightOnTheDouble();
    s.InfiniteLives = s.Autopilot = true;
    s.Lives = 3;
    s.TunnelCentreX = 10.0f;
    s.TunnelCentreY = -10.0f;
    SceneEntity(kCamera).position = {50.0f, 30.0f, 900.0f};
    ApplyCheats(s);
    EXPECT_EQ(s.Lives, 10);
    EXPECT_EQ(s.Throttle, 0);
    EXPECT_FLOAT_EQ(SceneEntity(kCamera).position.x, 30.0f);
    EXPECT_FLOAT_EQ(SceneEntity(kCamera).position.y, 10.0f);
    EXPECT_EQ(SceneEntity(kCamera).position.z, 900.0f);

    FlightState slow = FlightOnTheDouble();
    slow.SlowFlight = true;
    slow.Throttle = 100;
    ApplyCheats(slow);
    EXPECT_EQ(slow.Throttle, -60);
}

TEST(CheatEffects, FastWinsOverSlowAfterBothAreTyped) {
    FlightState s = FlightOnTheDouble();
    TypeCheat(s, u"vyb");
    TypeCheat(s, u"quick");
    SettleThrottle(s);
    ApplyCheats(s);
    EXPECT_EQ(s.Throttle, 160);
    // With no drag and a divisor of 1, ForwardSpeed depends only on the throttle of 160.
    s.RampDrag = 0;
    s.RampDivisor = 1;
    EXPECT_NEAR(ForwardSpeed(s), 25.78f, 0.01f);
}

TEST(CheaterBanner, FadesFrom254To0Over255Passes) {
    FlightState s = FlightOnTheDouble();
    TypeCheat(s, u"zest");
    // This drops the calls that were recorded while typing, so only the banner draws are counted.
    engine_double::ClearCalls();
    // Each draw first lowers 255 to 254, so the first alpha is 0xFE. After 255 draws the count
    // reaches 0, and the remaining 45 calls draw nothing.
    for (int pass = 0; pass < 300; ++pass) DrawCheaterBanner(s);
    std::vector<std::string> banners = CallsStartingWith("I3D_DrawText2D");
    ASSERT_EQ(banners.size(), 255u);
    EXPECT_EQ(banners.front(), "I3D_DrawText2D|5|225|262.5|Cheater|0xFEFF0000");
    EXPECT_EQ(banners[1], "I3D_DrawText2D|5|225|262.5|Cheater|0xFDFF0000");
    EXPECT_EQ(banners.back(), "I3D_DrawText2D|5|225|262.5|Cheater|0x00FF0000");
    EXPECT_EQ(s.CheaterBanner, 0);
}
