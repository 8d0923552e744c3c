#pragma once
// Engine start-up and shut-down. init/exit calls nest; only the outermost pair runs the
// registered steps: with true in registration order at the first init, with false in reverse
// order at the last exit. Steps are registered during static initialisation.
#include <vector>

namespace lumora {

using InitStep = void (*)(bool starting);

// True when this call was the first (outermost) init.
bool init();
// True when this call released the last initialisation.
bool exit();
// Appends a step; returns the number of registered steps.
int registerInitStep(InitStep step);
// The registered steps (created on first use).
std::vector<InitStep>& getInitializationSteps();

} // namespace lumora
