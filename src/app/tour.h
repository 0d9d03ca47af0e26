// The tour (--tour DIR): drives the app headless like a child would, from the
// start to the home and on through the main screens, and writes a PNG of each.
#pragma once

#include <string>

namespace engine {
class Renderer;
}

namespace app {

// Runs on the already started app (virtual clock); gives the exit code: 0 when
// every picture was written, 1 otherwise.
int runTour(const std::string& dir, engine::Renderer& renderer);

}  // namespace app
