// Real-window tests wait for what they check to show, never a fixed time: a busy machine may be slow.
#pragma once
#include <chrono>
#include <functional>

namespace kit {

// How long a test waits for a state that should come within a second or two on an idle machine.
inline constexpr std::chrono::seconds kPatience{30};

// Polls `ready` every `interval` until it holds or `limit` has passed; whether it held.
bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit = kPatience,
               std::chrono::milliseconds interval = std::chrono::milliseconds(40));
// Whether `holds` keeps holding, polled for the whole of `span` (a check that nothing happens).
bool HoldsFor(const std::function<bool()>& holds, std::chrono::milliseconds span);
void Sleep(std::chrono::milliseconds duration);

}  // namespace kit
