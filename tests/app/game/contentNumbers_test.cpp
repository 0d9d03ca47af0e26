// The range-checked readers of content numbers: each kind takes what lies in
// its range and refuses the rest (huge, infinite, NaN, out of range, text) with
// one line naming the entry and the field.
#include "app/game/contentNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/log.h"

namespace {

namespace cn = app::contentNumbers;
using engine::Value;

TEST(ContentNumbers, EachKindTakesItsRangeAndRefusesTheRestWithALine) {
    using Read = std::function<std::optional<double>(const Value&, const cn::Field&)>;
    // One function type holds the readers so that the table can list them side by side.
    const Read coordinate = cn::coordinate, size = cn::size, duration = cn::duration,
               angle = cn::angle, scale = cn::scale, share = cn::share, fraction = cn::fraction,
               length = cn::length;
    // count also takes its limits, here 1 to 16, and its result is turned into an optional double
    // to fit the shared type.
    const Read count = [](const Value& v, const cn::Field& f) -> std::optional<double> {
        auto n = cn::count(v, 1, 16, f);
        return n ? std::optional<double>(*n) : std::nullopt;
    };
    // The 255 is the top of the channel's scale, so 255 is taken and 256 refused.
    const Read channel = [](const Value& v, const cn::Field& f) { return cn::channel(v, 255, f); };
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* kind;
        Read read;
        Value given;
        std::optional<double> taken;
    };
    // The pairs mark where each range ends. A size must be above zero while a length may be zero,
    // and a fraction of exactly 1 is taken. A count drops its decimals, so 4.7 gives 4. Text is
    // refused even when it spells a number, as "12" does.
    const Case cases[] = {
        {"coordinate", coordinate, -250.5, -250.5},
        {"coordinate", coordinate, 1e300, std::nullopt},
        {"coordinate", coordinate, -inf, std::nullopt},
        {"size", size, 12, 12},
        {"size", size, 0, std::nullopt},
        {"size", size, -3, std::nullopt},
        {"length", length, 0, 0},
        {"length", length, -1, std::nullopt},
        {"duration", duration, 1500, 1500},
        {"duration", duration, 1e12, std::nullopt},
        {"angle", angle, -90, -90},
        {"angle", angle, 1e9, std::nullopt},
        {"scale", scale, 0.5, 0.5},
        {"scale", scale, 0, std::nullopt},
        {"scale", scale, 1e4, std::nullopt},
        {"share", share, 0.9, 0.9},
        {"share", share, 200, std::nullopt},
        {"fraction", fraction, 1, 1},
        {"fraction", fraction, 1.5, std::nullopt},
        {"count", count, 4.7, 4},
        {"count", count, 17, std::nullopt},
        {"count", count, std::nan(""), std::nullopt},
        {"channel", channel, 255, 255},
        {"channel", channel, 256, std::nullopt},
        {"text", size, "12", std::nullopt},
        {"record", coordinate, Value(engine::Table::make()), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + engine::toJson(c.given));
        // The log is cleared for each case, so a line left by an earlier refusal can't count for
        // this one.
        engine::logcapture::clear();
        // Comparing optionals checks both whether a value was taken and which value it is; a
        // refusal must equal an empty optional.
        EXPECT_EQ(c.read(c.given, {"games.L.g", "radius"}), c.taken);
        const bool said = engine::logcapture::contains("games.L.g: field \"radius\"");
        // The two must be opposites: a refusal without a line fails, and so does a value taken
        // with one.
        EXPECT_EQ(said, !c.taken) << "a refusal says one line, a value taken none";
    }
}

TEST(ContentNumbers, AbsentKeysTakeTheFallbackSilentlyAndColoursAreScaled) {
    Value rec = engine::parseJson(R"({"scale": 1e300, "c": [255, 0, 51], "bad": [1, 2]})");
    engine::logcapture::clear();
    // An absent key is normal, so the fallback 2 comes back and the log stays empty.
    EXPECT_EQ(cn::scaleOr(rec, "missing", 2, "e"), 2);
    EXPECT_TRUE(engine::logcapture::lines().empty());
    // The key is present but 1e300 is out of range, so the same fallback is returned, this time
    // with a line naming the field.
    EXPECT_EQ(cn::scaleOr(rec, "scale", 2, "e"), 2);
    EXPECT_TRUE(engine::logcapture::contains("e: field \"scale\""));
    // Each channel is divided by the given top: 255 / 255 = 1 and 51 / 255 = 0.2. The list has no
    // fourth number, so alpha becomes 1.
    auto c = cn::colour(rec.get("c"), 255, {"e", "c"});
    ASSERT_TRUE(c);
    EXPECT_DOUBLE_EQ(c->r, 1);
    EXPECT_DOUBLE_EQ(c->b, 0.2);
    EXPECT_DOUBLE_EQ(c->a, 1);
    // Two numbers are too few for a colour, so the whole value is refused rather than filled up
    // with defaults.
    EXPECT_FALSE(cn::colour(rec.get("bad"), 255, {"e", "bad"}));
    EXPECT_TRUE(engine::logcapture::contains("e: field \"bad\""));
}

}  // namespace
