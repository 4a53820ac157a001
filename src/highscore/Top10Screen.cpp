#include "src/highscore/Top10Screen.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "src/engine/Engine.h"
#include "src/highscore/PointerFlame.h"
#include "common/support/Text.h"
#include "src/highscore/Top10Calls.h"

namespace {
constexpr Colour kFogColour = MakeColour(140, 96, 255, 255);

const char* const kErrorText =
    "Fehler, Top10 wurde nicht gefunden!\n\r\n\r"
    "Probleml\xF6sungen:\n\r"
    " -Sie haben keine\n\r"
    "  Internetverbindung\n\r"
    " -Die Firewall blockiert\n\r"
    "  die Internetverbindung\n\r"
    " -Versuchen sie es erneut\n\r";

struct Top10Scene {
    Handle PointerFlame = 0;
    Handle Pot = 0;  // the way back
    Handle Hint = 0;
    Handle Font = 0;
};

Top10Scene BuildTop10Scene() {
    Top10Scene scene;
    Handle camera = I3D_CreateCamera();
    I3D_SetCamera(camera);
    I3D_MoveEntity(camera, 100.0f, 30.0f, 0.0f);
    I3D_SetFog(kFogColour, 10.0f, 40.0f);

    Handle groundTexture = I3D_LoadTexture("Data\\Tex3.bmp", 0);
    Handle terrain = I3D_CreateTerrain("Data\\tex5.bmp", groundTexture, 0.0f, 0.0f, 0.0f, 1.0f, 0.2f, 1.0f, 5, 0);
    I3D_EnableEntityFog(terrain, 1);
    I3D_SetCameraFar(100.0f);

    scene.PointerFlame = CreatePointerFlame();

    Handle top10Mesh = I3D_CreateWaveMesh("Data\\Top10.x", 0.3f, 200.0f, 3.0f);
    I3D_MoveEntity(top10Mesh, 100.0f, 45.0f, 30.0f);
    Handle top10Texture = I3D_LoadTexture("Data\\Burn.bmp", 0);
    I3D_SetMaterialTexture(top10Mesh, 0, top10Texture);

    Handle light = I3D_CreateDirectionalLight(10.0f, 5.0f, 0.0f, 0.0f);
    I3D_SetLightDiffuseColor(light, MakeColour(50, 50, 50, 50));

    scene.Pot = I3D_LoadMesh("Data\\topf.x", 0);
    I3D_MoveEntity(scene.Pot, 105.0f, 25.0f, 15.0f);
    I3D_ScaleEntity(scene.Pot, 0.5f, 0.5f, 0.5f);
    Handle potTexture = I3D_LoadTexture("Data\\height.bmp", 0);
    I3D_SetMaterialTexture(scene.Pot, 0, potTexture);

    scene.Hint = I3D_LoadSprite("Data\\Back.bmp", 0);
    I3D_MakeSpriteTransparent(scene.Hint, MakeColour(255, 0, 255, 255));
    I3D_SetSpriteCenter(scene.Hint, 118.0f, 43.0f);

    scene.Font = I3D_CreateFont("Comic Sans MS", 20, 1, 0);
    return scene;
}

int32_t RoundToInt(double value) { return int32_t(std::lround(value)); }

struct TextCopy {
    float x, y;
    enum { ShadeA, ShadeB, Glow } colour;
};
// Four shadow copies around the glowing text, which is drawn last.
constexpr TextCopy kTableCopies[] = {
    {47.0f, 120.0f, TextCopy::ShadeA}, {50.0f, 117.0f, TextCopy::ShadeA}, {52.0f, 122.0f, TextCopy::ShadeA},
    {48.0f, 118.0f, TextCopy::ShadeB}, {50.0f, 120.0f, TextCopy::Glow},
};

// One visit's running state; everything starts at zero.
struct Top10Pass {
    int32_t MouseX = 0, MouseY = 0;
    int32_t PickCounter = 0;
    Handle PickedEntity = 0;
    float PickPosition[3] = {0.0f, 0.0f, 0.0f};
    int32_t FrameNumber = 0;
    int32_t HintLevel = 0;
    bool Leave = false;
    int32_t LastWindowEvent = 0;
};

void DrawTable(const Top10Scene& scene, const std::string& tableText, int32_t frameNumber) {
    // The text breathes slowly: about one cycle every 63 frames.
    double phase = frameNumber / 10.0;
    int32_t shadeAlpha = RoundToInt(180.0 - 50.0 * std::sin(phase));
    Colour shadeA = MakeColour(128, 128, 128, shadeAlpha);
    Colour shadeB = MakeColour(108, 108, 108, shadeAlpha);
    Colour glow = MakeColour(255, RoundToInt(120.0 + 100.0 * std::sin(phase)), 8,
                             RoundToInt(180.0 - 50.0 * std::cos(phase)));
    for (const TextCopy& copy : kTableCopies) {
        Colour colour = copy.colour == TextCopy::ShadeA ? shadeA : copy.colour == TextCopy::ShadeB ? shadeB : glow;
        I3D_DrawText2D(scene.Font, copy.x, copy.y, tableText, colour);
    }
}

// Pointing at the pot fades the "back" hint in (5 per pass, net) up to about 180; away from it, it fades out
// by 10 per pass. A click leaves only in a pass that draws the hint. A pick that hit nothing is never taken
// for the pot when its mesh failed to load (both 0).
void HintAtPot(const Top10Scene& scene, Top10Pass& pass) {
    if (pass.HintLevel < 180 && pass.PickedEntity != 0 && pass.PickedEntity == scene.Pot) pass.HintLevel += 15;
    if (pass.HintLevel > 15) {
        pass.HintLevel -= 10;
        I3D_SetSpriteColor(scene.Hint, MakeColour(255, 255, 255, pass.HintLevel));
        I3D_DrawSprite2D(scene.Hint, float(pass.MouseX), float(pass.MouseY));
        if (I3D_IsKeyPressed(kKeyLeftButton)) pass.Leave = true;
    }
}

void RunTop10Pass(const Top10Scene& scene, const std::string& tableText, Top10Pass& pass) {
    pass.MouseX = I3D_GetMouseX();
    pass.MouseY = I3D_GetMouseY();

    PickUnderPointer(scene.PointerFlame, pass.MouseX, pass.MouseY, pass.PickCounter, pass.PickedEntity,
                     pass.PickPosition);

    I3D_BeginSceneEx(1, 1, kFogColour);
    I3D_RenderScene();
    pass.FrameNumber += 1;
    DrawTable(scene, tableText, pass.FrameNumber);
    HintAtPot(scene, pass);
    I3D_EndScene();

    pass.LastWindowEvent = I3D_WindowEvent();
    if (pass.LastWindowEvent == kEventWindowClosed)
        pass.Leave = true;
    else if (I3D_IsKeyPressed(kKeyEscape))
        pass.Leave = true;
}
// The ten rows as "name : points", each ended by "\n\r", or the error text when the table could not be
// fetched or all its rows are empty.
std::string BuildTop10TableText() {
    int emptyRows = 0;
    std::string text;
    if (ITop10_DownloadInternet(Top10ServiceText1) == 0) {
        emptyRows = 10;
    } else {
        for (int32_t row = 0; row < 10; ++row) {
            // One statement each: the name is asked before the points.
            text += ITop10_GetName(row);
            text += " : ";
            text += IntToText(ITop10_GetPoints(row));
            text += "\n\r";
            // Asked again rather than kept: both reads are made for every row.
            bool noName = ITop10_GetName(row).empty();
            bool noPoints = ITop10_GetPoints(row) == 0;
            if (noName && noPoints) ++emptyRows;
        }
    }
    // A table with nothing in it is as good as none: most likely the wrong place was asked.
    if (emptyRows == 10) text = kErrorText;
    return text;
}
}  // namespace

void ShowTop10Screen() {
    I3D_FreeAllEntities();
    std::string tableText = BuildTop10TableText();
    Top10Scene scene = BuildTop10Scene();

    // The way out is tested only after a whole pass, so the pass that sets it is always completed.
    Top10Pass pass;
    do {
        RunTop10Pass(scene, tableText, pass);
    } while (!pass.Leave);

    I3D_FreeAllEntities();
}
