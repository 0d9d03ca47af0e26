// What the three parental gates share: the way out once passed, and the
// random source of their questions.
#pragma once

#include <random>
#include <string>

#include "engine/value.h"

namespace scenes::barrier {

// The configured parents' home (`parentshome` of `scenes`).
std::string parentsHome();

// A passed gate: the callback when it is a function, else the target scene
// when it names one, else the parents' home; no effect, no params.
void pass(const engine::Value& callback, const engine::Value& target);

// A generator seeded with the clock's whole seconds, as each question is drawn.
std::mt19937 questionRandom();
// A whole number from lo to hi (inclusive).
int randomIn(std::mt19937& rng, int lo, int hi);

}  // namespace scenes::barrier
