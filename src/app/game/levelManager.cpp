// The runner's level manager ("scripts.game.levelManager"): lays a level of the
// runner game with sums out along the world from its level record, or an endless
// run of sums made as it goes.
//
// The level record (`level` of a runner entry): `questions`, each {`numbers`
// (the elements of the sum, in order), `answer`, `choices` (the values the
// answers carry, in lane order; absent: the answer and two near values)},
// `themeFile` (below the entry's `folder`), `speedRatio`, `gaugeMult`, and for
// the endless run `max` (the largest number of its sums).
//
// For each question: a row of coins, an obstacle, now and then a booster, the
// elements of the sum on the middle lane, then the answers on their lanes far
// enough on for the child to read the previews; the finish after the last.
//
// The record comes with the content: what cannot be used (a number out of its
// range, a name that is no plain name, a sum that is not one) is set right or
// left out, with a line naming the entry and the field.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "app/game/gameScene.h"
#include "app/game/physicObjectFactory.h"
#include "app/game/runnerConstants.h"
#include "corelib/coreapp.h"
#include "engine/display.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace app::runner {

namespace {

using engine::Table;
using engine::Value;

const engine::Logger llog("RUNNER LEVEL");

Value record(std::initializer_list<std::pair<std::string, Value>> v) {
    return Value(Table::object(v));
}

// A name of letters, digits, '_', '-' and '.', climbing nowhere.
bool plainName(const std::string& s) {
    if (s.empty() || s.size() > 64 || s.find("..") != std::string::npos) return false;
    for (unsigned char ch : s)
        if (!std::isalnum(ch) && ch != '_' && ch != '-' && ch != '.') return false;
    return true;
}

// An element of a sum: a whole number of at most three digits, or a sign.
bool sumElement(const std::string& s) {
    if (s == "+" || s == "-") return true;
    if (s.empty() || s.size() > 3) return false;
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The value of a sum written as its elements ("6", "-", "2"); nullopt when the
// elements do not alternate number and sign.
std::optional<double> valueOf(const Value& numbers) {
    double total = 0;
    int sign = 1;
    for (size_t i = 1; i <= numbers.size(); ++i) {
        const std::string e = numbers.at(i).asString();
        const bool isSign = e == "+" || e == "-";
        if (isSign != (i % 2 == 0)) return std::nullopt;
        if (isSign)
            sign = e == "+" ? 1 : -1;
        else
            total += sign * std::stod(e);
    }
    if (numbers.size() % 2 == 0) return std::nullopt;
    return total;
}

// The level record made usable in place, each change said in a line.
class LevelCheck {
  public:
    explicit LevelCheck(const Value& level) : level_(level) {
        who_ = level.get("fullid").asString("the runner's level");
    }

    void say(const std::string& line) const { llog(who_ + ": " + line); }

    // A number field within [lo, hi], else `def` (absent: quietly `def`).
    double number(const Value& rec, const char* key, double lo, double hi, double def) const {
        const Value v = rec.get(key);
        if (v.isNil()) return def;
        const double n = v.asNumber(std::nan(""));
        if (!v.isNumber() || !std::isfinite(n) || n < lo || n > hi) {
            say("\"" + std::string(key) + "\" is no number from " + num(lo) + " to " + num(hi) +
                ": " + num(def));
            rec.set(key, def);
            return def;
        }
        return n;
    }

    // A plain name field, else removed (absent: quietly nil).
    void name(const Value& rec, const char* key) const {
        const Value v = rec.get(key);
        if (v.isNil() || (v.isString() && plainName(v.asString()))) return;
        say("\"" + std::string(key) + "\" is no plain name: left out");
        rec.set(key, Value());
    }

    // A record field, else removed.
    bool table(const Value& rec, const char* key) const {
        const Value v = rec.get(key);
        if (v.isTable()) return true;
        if (!v.isNil()) {
            say("\"" + std::string(key) + "\" is no record: left out");
            rec.set(key, Value());
        }
        return false;
    }

    void all() const {
        const Value& l = level_;
        const Value mode = l.get("mode");
        if (!mode.isNil() && mode.asString() != "level" && mode.asString() != "endless") {
            say("\"mode\" is neither \"level\" nor \"endless\": a level");
            l.set("mode", "level");
        }
        name(l, "theme");
        name(l, "themeFile");
        number(l, "speedRatio", 0.2, 1, 0.6);
        number(l, "gaugeMult", 0.1, 5, 1);
        number(l, "max", 2, 99, 10);
        if (table(l, "custom")) {
            name(l.get("custom"), "skin");
            name(l.get("custom"), "hat");
        }
        if (table(l, "bonuses")) {
            const Value b = l.get("bonuses");
            for (const auto& k : b.asTable()->keys()) number(b, k.c_str(), 0, 9, 0);
        }
        if (!l.get("questions").isNil() && !l.get("questions").isTable()) {
            say("\"questions\" is no list: no question");
            l.set("questions", Value());
        }
    }

    // The question made usable, or nil (with a line) when it cannot be.
    Value question(const Value& q, size_t n) const {
        const std::string which = "question " + std::to_string(n);
        if (!q.isTable()) {
            say(which + " is no record: left out");
            return Value();
        }
        Value copy = engine::deepCopy(q);
        const Value numbers = copy.get("numbers");
        bool sound = numbers.isTable() && numbers.size() > 0 && numbers.size() <= 7;
        for (size_t i = 1; sound && i <= numbers.size(); ++i)
            sound = numbers.at(i).isString() && sumElement(numbers.at(i).asString());
        const auto value = sound ? valueOf(numbers) : std::nullopt;
        if (!value) {
            say(which + ": \"numbers\" is no sum of small numbers: left out");
            return Value();
        }
        const Value answer = copy.get("answer");
        if (!answer.isNumber() || answer.asNumber() != *value) {
            say(which + ": \"answer\" is not the sum's value: " + num(*value));
            copy.set("answer", *value);
        }
        // Whole numbers from 0 to 999, each once, the answer among them.
        Value choices(Table::make());
        const Value given = copy.get("choices");
        bool dropped = !given.isNil() && !given.isTable();
        for (size_t i = 1; given.isTable() && i <= given.size(); ++i) {
            const Value c = given.at(i);
            const double v = c.asNumber(-1);
            bool seen = false;
            for (size_t j = 1; j <= choices.size(); ++j) seen |= choices.at(j).asNumber() == v;
            if (!c.isNumber() || v < 0 || v > 999 || v != std::floor(v) || seen ||
                choices.size() >= 5) {
                dropped = true;
                continue;
            }
            choices.push(v);
        }
        bool hasAnswer = false;
        for (size_t j = 1; j <= choices.size(); ++j)
            hasAnswer |= choices.at(j).asNumber() == *value;
        if (*value < 0 || *value > 999) {
            say(which + ": its value " + num(*value) + " is no answer a child can pick: left out");
            return Value();
        }
        if (dropped) say(which + ": \"choices\" holds values that cannot be answers: left out");
        if (!hasAnswer) {
            if (given.isTable() && given.size() > 0)
                say(which + ": \"choices\" lacks the answer: added");
            else if (given.isNil() || given.isTable())
                say(which + ": no \"choices\": the answer and two near values");
            if (choices.size() >= 5) choices = Value(Table::make());
            choices.push(*value);
            for (double near : {*value + 1, *value > 1 ? *value - 2 : *value + 3})
                if (choices.size() < 3) choices.push(near);
        }
        copy.set("choices", choices);
        return copy;
    }

  private:
    static std::string num(double n) { return Value(n).asString(); }
    Value level_;
    std::string who_;
};

class AppLevelManager : public LevelManager {
  public:
    void generateLevel(const Value& level) override {
        const LevelCheck check(level);
        if (level.isTable()) check.all();
        reset(level);
        const Value qs = level.get("questions");
        for (size_t i = 1; i <= qs.size(); ++i)
            if (Value q = check.question(qs.at(i), i); q.isTable()) addQuestion(q);
        if (questions.size() == 0) check.say("the level has no question: a run to the finish");
        push(record({{"x", x_ + 200}, {"type", "finish"}}));
    }

    void initInfinite(const Value& level) override {
        if (level.isTable()) LevelCheck(level).all();
        reset(level);
        max_ = int(std::clamp<long long>(level.get("max").asInt(10), 2, 99));
        generateInfiniteLevel();
    }

    void generateInfiniteLevel() override {
        auto& rt = engine::runtime();
        for (int n = 0; n < 3; ++n) {
            const bool plus = rt.random(0, 1) == 1;
            int a = int(rt.random(1, max_)), b = int(rt.random(1, max_));
            if (!plus && b > a) std::swap(a, b);
            if (plus && a + b > max_) b = std::max(1, max_ - a);
            const int answer = plus ? a + b : a - b;
            addQuestion(record({{"numbers", Value(Table::array({std::to_string(a), plus ? "+" : "-",
                                                                std::to_string(b)}))},
                                {"answer", answer}}));
        }
    }

  private:
    void reset(const Value& level) {
        questions = Value(Table::make());
        skeletonAnswers = Value(Table::make());
        currentQuestion = 1;
        const std::string folder = level.get("folder").asString();
        const std::string theme = level.get("themeFile").asString("theme.json");
        themeFile = folder.empty() ? Value(theme) : Value(folder + "/" + theme);
        startingSpeedXRatio = std::clamp(level.get("speedRatio").asNumber(0.6), 0.2, 1.0);
        startingGaugeMult = level.get("gaugeMult").asNumber(1);
        factory_ = appFactory();
        if (!factory_) llog("no object factory of the app: the level stays empty");
        x_ = engine::display::contentWidth() + 100;
    }

    void push(const Value& desc) {
        if (factory_ && factory_->pending.isTable()) factory_->pending.push(desc);
    }

    void addQuestion(const Value& q) {
        const int n = int(questions.size()) + 1;
        Value copy = engine::deepCopy(q);
        Value choices = copy.get("choices");
        if (choices.size() == 0) {
            const double a = copy.get("answer").asNumber();
            choices = Value(Table::array({a + 1, a, a > 1 ? a - 2 : a + 3}));
        }
        copy.set("choices", choices);
        questions.push(copy);

        // Coins on a side lane, then an obstacle on the other side.
        const int coinLane = n % 2 ? 2 : 4;
        for (int i = 0; i < 5; ++i)
            push(record({{"x", x_ + i * 100.0},
                         {"type", "coin"},
                         {"lane", coinLane},
                         {"name", "coin " + std::to_string(n) + "." + std::to_string(i + 1)}}));
        x_ += 650;
        switch (n % 3) {
            case 1:
                push(record({{"x", x_}, {"type", "wall"}, {"lane", 4}, {"lanes", 2}}));
                break;
            case 2:
                push(record(
                    {{"x", x_}, {"type", "mobile"}, {"lane", 1}, {"mobileType", "vertical"}}));
                break;
            default:
                push(record({{"x", x_}, {"type", "wall"}, {"lane", 1}, {"lanes", 2}}));
                break;
        }
        if (n == 1)
            push(
                record({{"x", x_ + 250}, {"type", "booster"}, {"lane", 3}, {"speedXRatio", 0.75}}));
        x_ += 550;

        // The sum, one element after the other on the middle lane.
        const Value numbers = copy.get("numbers");
        for (size_t i = 1; i <= numbers.size(); ++i) {
            push(record({{"x", x_},
                         {"type", "math"},
                         {"lane", 3},
                         {"number", numbers.at(i).asString()},
                         {"questionIndex", double(i)}}));
            x_ += 170;
        }
        // The answers, more than a screen on: their previews show until they come
        // on screen themselves.
        x_ += engine::display::contentWidth() + 300;
        Value previews(Table::make());
        const int lanes[] = {1, 3, 5, 2, 4};
        for (size_t i = 1; i <= choices.size() && i <= 5; ++i) {
            const int lane = lanes[i - 1];
            push(record({{"x", x_},
                         {"type", "answer"},
                         {"number", choices.at(i)},
                         {"index", n},
                         {"lane", lane}}));
            previews.push(record({{"value", choices.at(i)}, {"lane", lane}}));
        }
        skeletonAnswers.push(previews);
        x_ += 500;
    }

    std::shared_ptr<AppPhysicObjectFactory> factory_;
    double x_ = 0;
    int max_ = 10;
};

const corelib::ModuleRegistration reg("scripts.game.levelManager", [] {
    useAppRunnerConstants();
    return Value::handle(
        std::static_pointer_cast<LevelManager>(std::make_shared<AppLevelManager>()));
});

}  // namespace

}  // namespace app::runner
