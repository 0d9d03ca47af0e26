/*
 * Keeps a registry of display objects in two maps keyed by scene name: one finds an object by its
 * name, the other lists the names in the order they were stored. store fills both and writes the
 * name into the object's own record, and cleanChildren reads it back to tell which children of a
 * group are registered. clean and cleanChildren call each other, so a registered group goes down
 * with its registered children. cleanAll runs clean over a whole scene.
 */
#include "app/core/refManager.h"

#include "corelib/ui/objectData.h"
#include "engine/log.h"

namespace app::refManager {

namespace {
const engine::Logger llog("REFS");
std::map<std::string, std::map<std::string, DisplayObjectRef>> elements_;
std::map<std::string, std::vector<std::string>> order_;
}  // namespace

const std::map<std::string, std::map<std::string, DisplayObjectRef>>& elements() {
    return elements_;
}
const std::map<std::string, std::vector<std::string>>& elementsOrder() { return order_; }

void reset() {
    elements_.clear();
    order_.clear();
}

DisplayObjectRef store(const std::string& name, const DisplayObjectRef& obj,
                       const std::string& sceneName) {
    auto& map = elements_[sceneName];
    auto& order = order_[sceneName];
    // Each clash adds one more letter through the recursive call: with "btn" and "btna" taken, a
    // third "btn" is held as "btnaa". Callers that need the final name read it with referenceName.
    if (map.count(name)) {
        llog("ERROR : " + name + " in " + sceneName + " -> " + name + "a");
        return store(name + "a", obj, sceneName);
    }
    // A null object gets no record but still takes the name, so a later store under that name is
    // renamed.
    if (obj) {
        auto& f = corelib::objectData(*obj).fields;
        f.set("referenceName", name);
        f.set("isRemoved", false);
    }
    order.push_back(name);
    map[name] = obj;
    return obj;
}

DisplayObjectRef get(const std::string& name, const std::string& sceneName) {
    auto s = elements_.find(sceneName);
    if (s == elements_.end()) return nullptr;
    auto o = s->second.find(name);
    return o == s->second.end() ? nullptr : o->second;
}

void clean(const std::string& name, const std::string& sceneName) {
    auto s = elements_.find(sceneName);
    if (s == elements_.end() || !s->second.count(name)) {
        llog("ERROR : NO SUCH ELEMENT, OR ALREADY REMOVED : " + name);
        return;
    }
    // This copy keeps the object alive while it is taken off the display and its map entry is
    // erased.
    DisplayObjectRef obj = s->second[name];
    if (obj) {
        cleanChildren(obj, sceneName);
        obj->removeSelf();
        corelib::objectData(*obj).fields.set("isRemoved", true);
    }
    // cleanChildren may have touched the maps; look the scene up again.
    elements_[sceneName].erase(name);
}

void cleanChildren(const DisplayObjectRef& obj, const std::string& sceneName) {
    auto group = std::dynamic_pointer_cast<engine::Group>(obj);
    if (!group) return;
    // Takes children from the end until none is left. The remove after clean also takes out a
    // child that this scene's registry doesn't hold; without it such a child would keep the loop
    // running.
    while (group->numChildren() > 0) {
        DisplayObjectRef child = group->child(group->numChildren() - 1);
        std::string ref = referenceName(*child);
        if (!ref.empty()) clean(ref, sceneName);
        group->remove(child.get());
    }
}

void cleanAll(const std::string& sceneName) {
    llog("clean all for " + sceneName);
    // A name already cleaned as the child of an earlier group is still in this list; clean then
    // logs it and returns.
    std::vector<std::string> order = order_[sceneName];
    for (const auto& name : order) clean(name, sceneName);
    order_[sceneName].clear();
    // Names still held after the ordered pass are collected first, because clean erases from the
    // map and would invalidate an iterator over it.
    std::vector<std::string> rest;
    for (const auto& [name, _] : elements_[sceneName]) rest.push_back(name);
    for (const auto& name : rest) clean(name, sceneName);
}

std::string referenceName(const engine::DisplayObject& obj) {
    auto* d = corelib::findObjectData(&obj);
    return d ? d->fields.get("referenceName").asString() : "";
}

bool isRemoved(const engine::DisplayObject& obj) {
    auto* d = corelib::findObjectData(&obj);
    return d && d->fields.get("isRemoved").truthy();
}

}  // namespace app::refManager
