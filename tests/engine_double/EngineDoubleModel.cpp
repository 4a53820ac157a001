/*
 * Builds the model from the script named by SKARVEL_DOUBLE_SCRIPT on first use, then answers the
 * entry points' questions: which scripted command covers the current frame, which entity a handle
 * names, and which handle comes next. Entities and other objects draw handles from one counter.
 * Every recorded call except a key poll resets the idle count.
 */
#include "tests/engine_double/EngineDoubleModel.h"

namespace engine_double {

void Script::Add(const doubles::ScriptLine& line) {
    const auto& w = line.words;
    // Answer, missing, maxframes and quads lines hold for the whole run. Every other line needs a
    // frame prefix and at least one command word: frames 5-9 hold 32 covers frames 5 to 9 with the
    // words hold and 32, and from N lasts up to 2^30.
    if (w[0] == "msgbox" && w.size() > 1) return msgBoxAnswers.push_back(std::stoi(w[1]));
    if (w[0] == "inputbox") return inputBoxAnswers.push_back(doubles::RestOfLine(line.line, 1));
    if (w[0] == "missing" && w.size() > 1) {
        missingFiles.insert(Utf16ToWin1252(doubles::Utf8ToUtf16(w[1])));
        return;
    }
    if (w[0] == "maxframes" && w.size() > 1) {
        maxFrames = std::stoi(w[1]);
        return;
    }
    if (w[0] == "quads" && w.size() > 1) {
        quadSummary = w[1] == "summary";
        return;
    }
    if (w.size() < 3) return;
    Command c;
    if (w[0] == "frame") {
        c.from = c.to = std::stoi(w[1]);
    } else if (w[0] == "frames") {
        auto dash = w[1].find('-');
        c.from = std::stoi(w[1].substr(0, dash));
        c.to = std::stoi(w[1].substr(dash + 1));
    } else if (w[0] == "from") {
        c.from = std::stoi(w[1]);
        c.to = 1 << 30;
    } else {
        return;
    }
    c.words.assign(w.begin() + 2, w.end());
    commands.push_back(c);
}

Model::Model() {
    for (const auto& line : doubles::ReadScript("SKARVEL_DOUBLE_SCRIPT")) script.Add(line);
}

// Scanning keeps the last match in script order, so a later line overrides an earlier one for the
// frames they share.
const Command* Model::Find(const std::string& kind) const {
    const Command* found = nullptr;
    for (const auto& c : script.commands)
        if (c.words[0] == kind && scene.frame >= c.from && scene.frame <= c.to) found = &c;
    return found;
}

Entity* Model::Get(Handle h) {
    auto it = scene.entities.find(h);
    return it == scene.entities.end() ? nullptr : &it->second;
}

// A missing file gives 0 without using a handle. A loaded path points newestByPath at its newest
// entity.
Handle Model::NewEntity(const char* path) {
    if (Missing(path)) return 0;
    Handle h = scene.nextHandle++;
    scene.entities[h] = Entity{};
    if (path) scene.newestByPath[path] = h;
    return h;
}

Handle Model::NewObject(const char* path) { return Missing(path) ? 0 : scene.nextHandle++; }

void Model::Call(const char* name, std::vector<std::string> args, const std::string* result) {
    if (std::string(name) != "I3D_IsKeyPressed") scene.idlePolls = 0;
    record.Line(scene.frame, name, args, result);
}

Model& TheModel() {
    static Model model;
    return model;
}

}  // namespace engine_double
