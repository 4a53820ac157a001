/*
 * Sets up the engine double inside the test's own process and gives the test direct access to the
 * double's script, scene and call record. InstallInProcess resets the shared model returned by
 * TheModel() and copies the double's entry points into the binding table, so it has to run before
 * anything else. The other functions all read or change that same model.
 */
#include "tests/engine_double/InProcessEngine.h"

#include <sstream>
#include <stdexcept>

#include "src/engine/Engine.h"

namespace engine_double {

void InstallInProcess() {
    Model& model = TheModel();
    model.script = Script{};
    model.scene = Scene{};
    model.record.keepInMemory = true;
    model.record.calls.clear();
    model.record.onLine = nullptr;
    const std::vector<void*>& entries = EntryPointsInTableOrder();
    // The entry list has to match the binding table slot for slot. If the lengths differ, this
    // throws before any slot is written, so a partly filled table is never left behind.
    if (entries.size() != kEntryPointCount) throw std::logic_error("the double's entry list has another length");
    for (size_t slot = 0; slot < kEntryPointCount; ++slot) engine_binding::EntryTable[slot] = entries[slot];
}

void AddScript(const std::string& text) {
    std::istringstream in(text);
    for (const auto& line : doubles::ParseScript(in)) TheModel().script.Add(line);
}

Entity& SceneEntity(Handle h) {
    Entity* entity = TheModel().Get(h);
    if (!entity) throw std::out_of_range("no scene entity " + std::to_string(h));
    return *entity;
}

const std::vector<RecordedCall>& Calls() { return TheModel().record.calls; }

void ClearCalls() { TheModel().record.calls.clear(); }

void OnEachCall(std::function<void(const RecordedCall&)> watch) { TheModel().record.onLine = std::move(watch); }

}  // namespace engine_double
