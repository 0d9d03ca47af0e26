// Dumps a nested record to the console, two blanks per level.
#pragma once

#include <string>

#include "engine/value.h"

namespace corelib {

void tprint(const engine::Value& v, int indent = 0);
void tprint2(const std::string& title, const engine::Value& v, int indent = 0);

}  // namespace corelib
