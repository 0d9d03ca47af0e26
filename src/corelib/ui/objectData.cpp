/*
 * Keeps extra records for display objects in a table keyed by address, with a weak pointer to tell
 * a live owner from a reused address. objectData makes a record on demand while findObjectData
 * only looks one up; both drop the stale entry they meet, and an occasional sweep clears the
 * others.
 */
#include "corelib/ui/objectData.h"

#include <unordered_map>

namespace corelib {

namespace {
struct Entry {
    std::weak_ptr<const DisplayObject> owner;
    std::unique_ptr<ObjectData> data;
};
// Keyed by address; an entry whose owner is gone belongs to a dead object and
// is dropped (its address may be reused by a new object).
std::unordered_map<const DisplayObject*, Entry>& table() {
    static std::unordered_map<const DisplayObject*, Entry> t;
    return t;
}
size_t sinceSweep = 0;
void sweep() {
    auto& t = table();
    for (auto it = t.begin(); it != t.end();)
        it = it->second.owner.expired() ? t.erase(it) : std::next(it);
}
}  // namespace

DisplayObjectRef ObjectData::element(const std::string& name) const {
    for (const auto& [n, o] : elements)
        if (n == name) return o;
    return nullptr;
}

void ObjectData::setElement(const std::string& name, DisplayObjectRef obj) {
    // A known name keeps its place and only its object changes, so the building order holds.
    for (auto& [n, o] : elements)
        if (n == name) {
            o = std::move(obj);
            return;
        }
    elements.emplace_back(name, std::move(obj));
}

ObjectData* findObjectData(const DisplayObject* obj) {
    if (!obj) return nullptr;
    auto& t = table();
    auto it = t.find(obj);
    if (it == t.end()) return nullptr;
    if (it->second.owner.expired()) {
        t.erase(it);
        return nullptr;
    }
    return it->second.data.get();
}

ObjectData& objectData(const DisplayObject& obj) {
    if (auto* d = findObjectData(&obj)) return *d;
    // Runs only when a record is about to be made: the 257th since the last sweep triggers the
    // next one.
    if (++sinceSweep > 256) {
        sinceSweep = 0;
        sweep();
    }
    Entry e;
    // The object must already be owned by a shared_ptr; otherwise this pointer is empty and the
    // next lookup drops the record as expired.
    e.owner = obj.weak_from_this();
    e.data = std::make_unique<ObjectData>();
    auto* raw = e.data.get();
    table()[&obj] = std::move(e);
    return *raw;
}

Value objectValue(const DisplayObjectRef& obj) { return Value::handle<DisplayObject>(obj); }

DisplayObjectRef objectOf(const Value& v) { return v.handleAs<DisplayObject>(); }

}  // namespace corelib
