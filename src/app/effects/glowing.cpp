/*
 * Describes a fill filter as a graph of two chained nodes and offers the description as a module.
 */
#include "app/effects/glowing.h"

#include "corelib/coreapp.h"

namespace app::glowing {

engine::Value definition() {
    using engine::Table;
    using engine::Value;
    auto node = [](const char* effect, const char* input) {
        return Value(Table::object({{"effect", effect}, {"input1", input}}));
    };
    // Node names double as links: "brightness" takes "saturate" as its input, and the graph's
    // output names "brightness". Renaming a node means changing the place that refers to it.
    auto nodes = Table::make();
    nodes->set("saturate", node("filter.saturate", "paint1"));
    nodes->set("brightness", node("filter.brightness", "saturate"));
    auto graph = Table::object({{"nodes", Value(nodes)}, {"output", "brightness"}});
    return Value(Table::object({{"language", "glsl"},
                                {"category", "filter"},
                                {"name", "glowing"},
                                {"graph", Value(graph)}}));
}

namespace {
const corelib::ModuleRegistration reg("scripts.effects.glowing", [] { return definition(); });
}  // namespace

}  // namespace app::glowing
