/*
 * Times named sections that nest, as a tree of nodes under a root. start steps down into the child
 * of that name, and stop adds the elapsed time and climbs back to the parent, so the calls must
 * pair up with the last opened closed first. The call stack holds the names from the root down to
 * the current node.
 */
#include "corelib/tools/profiler.h"

#include <cmath>

#include "corelib/coreutils.h"
#include "engine/runtime.h"

namespace corelib {

namespace {
double now() { return engine::runtime().now(); }
void plog(const std::string& s) { log("[PROFILER] " + s); }
}  // namespace

Profiler& profiler() {
    static Profiler p;
    return p;
}

void Profiler::init() { lastSave = engine::hasRuntime() ? now() : 0; }

void Profiler::start(const std::string& name) {
    // Looked up under the current node, so one name opened under two parents keeps separate
    // figures, and a recursive start nests below itself.
    auto& slot = current_->inner[name];
    if (!slot) {
        slot = std::make_unique<Node>();
        slot->name = name;
        slot->hasData = true;
        slot->parent = current_;
    }
    slot->nb += 1;
    slot->start = now();
    current_ = slot.get();
    callstack_.push_back(name);
}

void Profiler::stop(const std::string& name) {
    if (callstack_.empty() || current_ == &root_) return;
    // A mismatch is only reported: after start A, start B, stop A, it is B that closes and A stays
    // open.
    if (current_->name != name) {
        plog("ERROR : current data name mismatch ?");
        plog("data is :");
        plog("{");
        plog("\t name : " + current_->name);
        plog("\t nb : " + tostring(current_->nb));
        plog("\t start : " + tostring(current_->start));
        plog("\t total : " + tostring(current_->total));
        plog("\t max : " + tostring(current_->max));
        plog("}");
        printCallStack();
        plog("closing function " + name + " while " + current_->name + " is still open ???");
    }
    // Includes the time spent in nested sections.
    double t = now() - current_->start;
    current_->total += t;
    if (t > current_->max) current_->max = t;
    current_ = current_->parent;
    callstack_.pop_back();
}

void Profiler::update() {
    if (now() - lastSave > 10000) {
        print();
        save();
        lastSave = now();
    }
}

std::string Profiler::printProfileTable(const Node* node, const std::string& depth) const {
    if (!node) node = &root_;
    std::string out;
    if (node->hasData) {
        // Cut to two decimals: a total of 10 over 3 runs gives 3.33. A run still open counts in nb
        // but not yet in total.
        double avg = node->nb ? std::floor(node->total / node->nb * 100) / 100 : 0;
        out += depth + node->name + " avg: " + tostring(avg) + " max: " + tostring(node->max) +
               " nb: " + tostring(node->nb) + " total: " + tostring(node->total) + "\n";
    }
    for (const auto& [_, child] : node->inner) out += printProfileTable(child.get(), depth + "  ");
    return out;
}

void Profiler::printCallStack() const {
    std::string s = "CURRENT CALL STACK IS:\n{";
    for (const auto& n : callstack_) s += n + ",  ";
    s += "} \n";
    log(s);
}

}  // namespace corelib
