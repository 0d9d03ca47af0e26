// The second string table ("scripts.core.strings"): French interface texts of a
// game of chance with accounts, friends, ladders, challenges with stakes and a
// daily scratch bonus. Data only: keys match as written (no lower-casing), and
// a missing key gives nil. `challenge_sent` and `challenge_sent_money` are
// formats: %s a text, %d a whole number, %q a text written in double quotes.
#pragma once

#include "engine/value.h"

namespace app::strings {

// The record, built once; the same record on every call.
engine::Value table();

}  // namespace app::strings
