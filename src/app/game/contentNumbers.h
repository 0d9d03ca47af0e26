// Numbers an entry's data gives a game, range-checked where they are read: one
// reader per kind of number. A value out of its range (1e300, an infinity, NaN,
// a negative size, text) is refused with one line naming the entry and the field,
// and the caller's fallback is used.
#pragma once

#include <optional>
#include <string>

#include "engine/display.h"
#include "engine/value.h"

namespace app::contentNumbers {

// The widest coordinate, size and radius a game's data may give, in picture or
// screen units: far past any screen, well short of what stalls the drawing.
inline constexpr double kMaxCoordinate = 100000;
inline constexpr double kMaxSize = 20000;
// The longest duration, in milliseconds (an hour).
inline constexpr double kMaxDuration = 3600000;
// The widest turn, in degrees (ten turns either way).
inline constexpr double kMaxAngle = 3600;
// The largest scale a picture may be drawn at.
inline constexpr double kMaxScale = 100;
// The widest share of a screen or picture a position or length may give (ten
// times its side either way).
inline constexpr double kMaxShare = 10;

// `where` names the entry and `field` the key, for the line said on refusal.
struct Field {
    std::string where, field;
};

// A position: finite, within +-kMaxCoordinate.
std::optional<double> coordinate(const engine::Value& v, const Field& f);
// A size or radius: finite, above 0, at most kMaxSize.
std::optional<double> size(const engine::Value& v, const Field& f);
// A length that may be nothing (a margin, a gap, a corner's radius): finite,
// in [0, kMaxSize].
std::optional<double> length(const engine::Value& v, const Field& f);
// A count: a number in [lo, hi], cut towards zero.
std::optional<int> count(const engine::Value& v, int lo, int hi, const Field& f);
// A duration in ms: finite, in [0, kMaxDuration].
std::optional<double> duration(const engine::Value& v, const Field& f);
// An angle in degrees: finite, within +-kMaxAngle.
std::optional<double> angle(const engine::Value& v, const Field& f);
// A scale: finite, above 0, at most kMaxScale.
std::optional<double> scale(const engine::Value& v, const Field& f);
// A share of a side (a position or length that is multiplied by a width or a
// height): finite, within +-kMaxShare.
std::optional<double> share(const engine::Value& v, const Field& f);
// A fraction: finite, in [0, 1].
std::optional<double> fraction(const engine::Value& v, const Field& f);
// A colour channel: finite, in [0, hi] (1 or 255, as the data's colours go).
std::optional<double> channel(const engine::Value& v, double hi, const Field& f);

// The same, nothing said when the key is absent (nil), the fallback otherwise.
double coordinateOr(const engine::Value& record, const std::string& key, double fallback,
                    const std::string& where);
double sizeOr(const engine::Value& record, const std::string& key, double fallback,
              const std::string& where);
int countOr(const engine::Value& record, const std::string& key, int lo, int hi, int fallback,
            const std::string& where);
double durationOr(const engine::Value& record, const std::string& key, double fallback,
                  const std::string& where);
double angleOr(const engine::Value& record, const std::string& key, double fallback,
               const std::string& where);
double scaleOr(const engine::Value& record, const std::string& key, double fallback,
               const std::string& where);
double lengthOr(const engine::Value& record, const std::string& key, double fallback,
                const std::string& where);
double fractionOr(const engine::Value& record, const std::string& key, double fallback,
                  const std::string& where);
double shareOr(const engine::Value& record, const std::string& key, double fallback,
               const std::string& where);

// A colour: a list of three or four channels in [0, hi] (the fourth the
// opacity, else full), scaled to [0, 1].
std::optional<engine::Color> colour(const engine::Value& v, double hi, const Field& f);

}  // namespace app::contentNumbers
