// Nested timing sections by name (`profiler`), on the runtime clock.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace corelib {

// Owns a tree of timing nodes and a cursor into it: start moves the cursor down, stop moves it
// back up, and the printed table walks the tree from the root.
class Profiler {
  public:
    struct Node {
        std::string name;
        int nb = 0;
        double start = 0, total = 0, max = 0;
        bool hasData = false;  // false for the root
        std::map<std::string, std::unique_ptr<Node>> inner;
        // Not owning: the parent holds this node through its inner map.
        Node* parent = nullptr;
    };
    Profiler() { init(); }
    void start(const std::string& name);
    void stop(const std::string& name);
    void update();
    std::string printProfileTable(const Node* node = nullptr, const std::string& depth = "") const;
    void printCallStack() const;
    void init();
    void print() {}
    void save() {}
    const Node& currentData() const { return root_; }
    const std::vector<std::string>& callstack() const { return callstack_; }
    double lastSave = 0;

  private:
    Node root_;
    // Points into the object itself, so a Profiler must stay where it was built.
    Node* current_ = &root_;
    std::vector<std::string> callstack_;
};

Profiler& profiler();

}  // namespace corelib
