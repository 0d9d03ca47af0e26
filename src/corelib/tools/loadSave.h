// Integrity-checked save files: a record as compact JSON in the documents
// folder, and beside it "H<name>" holding the MD5 of exactly those bytes. A load
// hands the record back only when the companion is there and matches.
#pragma once

#include <string>

#include "engine/value.h"

namespace corelib::loadSave {

// Writes the record and its companion. Nothing happens when either is missing.
// A save interrupted at any point leaves the previous pair or the new one.
void saveTableAndEncryptedVersion(const engine::Value& record, const std::string& name);

// The record, or nil when the file is missing, its companion is missing or
// differs, or the text does not decode.
engine::Value loadTableAndCheck(const std::string& name);

namespace testing {
// Stops the next save after the given step (1: data written aside, 2: companion
// written aside, 3: data renamed into place), as a crash there would.
struct SimulatedCrash {};
void crashAfterStep(int step);  // 0: off
}  // namespace testing

}  // namespace corelib::loadSave
