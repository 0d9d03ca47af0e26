// The header row of the word screens (`vodui`): the logo in the interface
// language and the library, dictionary and parents' gate buttons; building it
// points the device's back key at the word library.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/display.h"
#include "engine/scene.h"

namespace app::vodui {

// Builds the header into scenegroup (when given), leaving out the button whose
// id ("library", "dico", "parents") equals current, and gives its group.
std::shared_ptr<engine::Group> addHeader(engine::Group* scenegroup, const std::string& current);

// Where the buttons go (default: the scene manager); tests record it.
using Navigator = std::function<void(const std::string& scene, const engine::GotoOptions& options)>;
void setNavigator(Navigator navigator);

}  // namespace app::vodui
