// The engine double inside a unit test's own program: the binding table points at the double's entry points;
// the test writes the script, sets and reads the scene directly and reads the record from memory.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tests/engine_double/EngineDoubleModel.h"

namespace engine_double {

// A fresh double (empty scene, no script, empty record, frame 0) behind every entry of the binding table.
void InstallInProcess();
// Adds script lines, written as in the double's script file: a later line wins over an earlier one for the
// frames they share; box answers queue up.
void AddScript(const std::string& text);
// The scene entity with this handle; throws when there is none.
Entity& SceneEntity(Handle h);
// Every call since the install or the last ClearCalls, in order.
const std::vector<RecordedCall>& Calls();
void ClearCalls();
// Calls watch for each call as it is made, in order with whatever else the test records.
void OnEachCall(std::function<void(const RecordedCall&)> watch);

}  // namespace engine_double
