// The engine double's state: a small scene model, the script of inputs per frame and the record of every
// call. The double library that the real program loads and the in-process double of the unit tests are the
// same code on this one model (see tests/README.md).
#pragma once
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/common/DoubleSupport.h"
#include "common/engine/EngineTypes.h"

namespace engine_double {

// Three floats, by name or by axis number 0 to 2.
struct Triple {
    float x = 0, y = 0, z = 0;
    float& operator[](int axis) { return axis == 0 ? x : axis == 1 ? y : z; }
};

struct Entity {
    Triple position;  // in the parent's space
    Triple rotation;  // degrees about X (pitch), Y (yaw), Z (roll), as in Irrlicht
    Triple scale{1, 1, 1};
    Handle parent = 0;
    int enabled = 1;
};

// One script line with a frame prefix: the frames it covers and its command words.
struct Command {
    int from = 0, to = 0;
    std::vector<std::string> words;
};

struct Script {
    std::vector<Command> commands;
    std::deque<int> msgBoxAnswers;
    std::deque<std::string> inputBoxAnswers;  // UTF-8
    std::set<std::string> missingFiles;       // loads of these exact paths fail
    int maxFrames = 20000;
    bool quadSummary = false;

    // Adds one script line (see tests/README.md for the commands).
    void Add(const doubles::ScriptLine& line);
};

struct Scene {
    int frame = 0;
    int idlePolls = 0;
    Handle nextHandle = 1;
    std::map<Handle, Entity> entities;
    std::map<std::string, Handle> newestByPath;
    Handle fpsCamera = 0;
    float pick[3] = {0, 0, 0};
    int quadCount = 0;
    std::u16string inputBoxResult;  // handed out until the next input box
};

struct Model {
    doubles::Record record{"SKARVEL_DOUBLE_LOG"};
    Script script;
    Scene scene;

    Model();

    // The latest script line of this kind that covers the current frame.
    const Command* Find(const std::string& kind) const;
    Entity* Get(Handle h);
    // A new scene entity, or 0 when its file is one the script calls missing.
    Handle NewEntity(const char* path = nullptr);
    // Textures, sprites and fonts: handles from the same count, but not scene entities.
    Handle NewObject(const char* path = nullptr);
    bool Missing(const char* path) const { return path && script.missingFiles.count(path) > 0; }

    void Call(const char* name, std::vector<std::string> args, const std::string* result = nullptr);
    template <class R>
    R Returning(const char* name, std::vector<std::string> args, R value) {
        std::string text = doubles::Format(value);
        Call(name, std::move(args), &text);
        return value;
    }
};

// The one model of this library or program.
Model& TheModel();

// The double's entry points in the order of the entry-point list; null where it has none (names that are
// only listed).
const std::vector<void*>& EntryPointsInTableOrder();

}  // namespace engine_double
