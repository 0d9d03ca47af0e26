// The glow effect ("scripts.effects.glowing"): the definition of a custom fill
// filter named "glowing", the object's paint saturated and then brightened. The
// module only gives the record; whoever uses it registers the graph with the
// display engine and sets the two nodes' parameters (by node name) itself.
#pragma once

#include "engine/value.h"

namespace app::glowing {

// {language "glsl", category "filter", name "glowing", graph {nodes {saturate
// {effect "filter.saturate", input1 "paint1"}, brightness {effect
// "filter.brightness", input1 "saturate"}}, output "brightness"}}; one record
// per load of the module.
engine::Value definition();

}  // namespace app::glowing
