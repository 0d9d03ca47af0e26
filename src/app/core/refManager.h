// Display objects held by name per scene and removed together, in the order
// in which they were stored ("scripts.core.refManager").
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/display.h"

namespace app::refManager {

using engine::DisplayObjectRef;

// Holds obj under name in the scene; a taken name gets an "a" appended (logged).
// Writes `referenceName` and `isRemoved` in the object's record (objectData).
DisplayObjectRef store(const std::string& name, const DisplayObjectRef& obj,
                       const std::string& sceneName = "none");
DisplayObjectRef get(const std::string& name, const std::string& sceneName = "none");
void clean(const std::string& name, const std::string& sceneName = "none");
void cleanChildren(const DisplayObjectRef& obj, const std::string& sceneName = "none");
void cleanAll(const std::string& sceneName = "none");

// The name an object is held under, and whether the registry removed it.
std::string referenceName(const engine::DisplayObject& obj);
bool isRemoved(const engine::DisplayObject& obj);

const std::map<std::string, std::map<std::string, DisplayObjectRef>>& elements();
const std::map<std::string, std::vector<std::string>>& elementsOrder();
void reset();  // tests

}  // namespace app::refManager
