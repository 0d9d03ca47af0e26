// The three parental gates, each reached from the home's side bar of the
// sample product and passed (or not) with taps and fingers.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>

#include "corelib/net/netPlatform.h"
#include "engine/device.h"
#include "engine/geometry.h"
#include "engine/input.h"
#include "engine/log.h"
#include "scenes/barrier/basic.h"
#include "scenes/barrier/equation.h"
#include "scenes/barrier/swipe.h"
#include "scenes/parents/parentsApp.h"

namespace {

using engine::Table;
using engine::TouchPhase;
using engine::Value;
using parentstest::kHome;
using parentstest::kParentsHome;
using parentstest::offline;
using parentstest::ParentsApp;
namespace barrier = scenes::barrier;

// Takes the keypad, equation and swipe gates from the home's side bar, or opens them directly
// where a test has to hand over params. Tests read the question, answer or asked direction from
// the live gate and work out right and wrong input from it, as these change between visits. Input
// arrives through named buttons, touches fed to the runtime, or SDL events sent through the
// window's pump. An option given at the app's start selects the keypad or swipe gate, and a plain
// ParentsApp meets the equation gate. Success shows as the target scene opening, a callback count
// or the swipe gate's passed().
template <class Gate>
Gate* gate() {
    return dynamic_cast<Gate*>(engine::composer().find(Gate::kName));
}

// A missing question, or an object that is no text, gives an empty string, so a comparison fails
// with a message instead of crashing on null.
std::string shown(const ParentsApp& a) {
    auto* t = dynamic_cast<engine::Text*>(a.h->find("barrierQuestion").get());
    return t ? t->text() : "";
}

// ---- Keypad gate

struct KeypadApp : ParentsApp {
    KeypadApp() : ParentsApp(offline({"keypadgate"})) {}
    // Presses one key per character, with '<' standing for the key that drops the last digit:
    // "0015<" types four digits and takes one back.
    void keys(const std::string& digits) {
        for (char c : digits) press(c == '<' ? "keypad_back" : std::string("keypad_") + c);
    }
};

TEST(KeypadGate, TypesWithoutLeadingZerosDropsDigitsAndResetsUnderTheSameQuestion) {
    KeypadApp a;
    ASSERT_TRUE(a.gateFromHome());
    auto* g = gate<barrier::KeypadGate>();
    ASSERT_TRUE(g);
    // Copied, so that later checks can tell whether the gate kept the same question after a reset.
    const std::string q = g->question();
    EXPECT_EQ(shown(a), q + "0");
    EXPECT_EQ(q.substr(q.size() - 3), " = ");
    EXPECT_GE(g->answer(), 6);
    EXPECT_LE(g->answer(), 18);

    a.keys("<");
    EXPECT_EQ(shown(a), q + "0");
    // The two zeros leave the entry at 0, then it grows to 1 and 15, and the back key leaves 1.
    a.keys("0015<");
    EXPECT_EQ(shown(a), q + "1");

    // Twenty digits: kept as typed, then OK resets to 0 under the same question.
    a.keys("<98765432109876543210");
    EXPECT_EQ(g->entry(), "98765432109876543210");
    a.press("keypadOk");
    EXPECT_EQ(shown(a), q + "0");

    // OK at 0, a wrong sum, and the right sum with an extra digit all reset.
    const std::string right = std::to_string(g->answer());
    // With an answer of 12 these are nothing typed, 13 and 120. Each round relies on the reset
    // before it, since keys add to what is already there.
    for (const std::string& typed : {std::string(), std::to_string(g->answer() + 1), right + "0"}) {
        a.keys(typed);
        a.press("keypadOk");
        EXPECT_EQ(shown(a), q + "0") << typed;
        EXPECT_TRUE(a.settled(barrier::KeypadGate::kName));
    }

    a.keys(right);
    a.press("keypadOk");
    EXPECT_TRUE(a.waitFor(kParentsHome));
}

TEST(KeypadGate, IgnoresItsParamsAndDrawsANewQuestionOnEachVisit) {
    KeypadApp a;
    int called = 0;
    Value params(Table::make());
    params.set("target", "scenes.parents.createAccountScreen");
    // Target and callback are both set so that following either would show: the parents' home
    // would not open, or the count would leave 0.
    params.set("callback", Value([&](const engine::Args&) -> Value {
                   ++called;
                   return Value();
               }));
    params.set("mode", "test");
    ASSERT_TRUE(a.open(barrier::KeypadGate::kName, params));
    // Copied because the gate is removed once hidden, and its question with it.
    std::string first = gate<barrier::KeypadGate>()->question();
    a.keys(std::to_string(gate<barrier::KeypadGate>()->answer()));
    a.press("keypadOk");
    EXPECT_TRUE(a.waitFor(kParentsHome));
    EXPECT_EQ(called, 0);

    // Gone once hidden: the next visit (a few seconds on) asks anew from 0.
    EXPECT_FALSE(engine::composer().find(barrier::KeypadGate::kName));
    a.h->advance(3000);
    ASSERT_TRUE(a.open(barrier::KeypadGate::kName));
    EXPECT_NE(gate<barrier::KeypadGate>()->question(), first);
    EXPECT_EQ(gate<barrier::KeypadGate>()->entry(), "0");
}

// ---- Equation gate

TEST(EquationGate, QuestionsAndTheirAnswers) {
    struct Case {
        int a, b;
        const char* text;
        int answer;
    };
    // A smaller first number gives an addition and any other pair a subtraction, so 5 and 5
    // becomes "5 - ? = 5" with answer 0. The answer is the distance between the two, as in 12 - 3
    // = 9.
    for (auto c :
         {Case{7, 12, "7 + ? = 12", 5}, Case{9, 4, "9 - ? = 4", 5}, Case{5, 5, "5 - ? = 5", 0},
          Case{3, 12, "3 + ? = 12", 9}, Case{12, 3, "12 - ? = 3", 9}}) {
        auto q = barrier::EquationGate::makeQuestion(c.a, c.b);
        EXPECT_EQ(q.text, c.text);
        EXPECT_EQ(q.answer, c.answer) << c.text;
    }
}

TEST(EquationGate, AWrongDigitAsksAgainAndTheRightOneOpensTheParentsHome) {
    ParentsApp a;
    ASSERT_TRUE(a.gateFromHome());
    auto* g = gate<barrier::EquationGate>();
    ASSERT_TRUE(g);
    EXPECT_EQ(shown(a), g->question().text);
    EXPECT_TRUE(a.h->find("barrierTitle"));

    // Wrong digits, as many as wanted: each shows a fresh question at once.
    std::vector<std::string> asked{g->question().text};
    for (int i = 0; i < 3; ++i) {
        // One above the answer, wrapping from 9 to 0, is a wrong digit that still has a button.
        // The answer is read again in each round because the question has just changed.
        a.press("digit_" + std::to_string((g->question().answer + 1) % 10));
        EXPECT_TRUE(a.settled(barrier::EquationGate::kName));
        EXPECT_EQ(shown(a), g->question().text);
        asked.push_back(g->question().text);
    }
    EXPECT_NE(asked.front(), asked.back());

    a.h->clearLog();
    a.press("digit_" + std::to_string(g->question().answer));
    EXPECT_TRUE(a.waitFor(kParentsHome));
    // Without a mode, nothing goes to analytics.
    EXPECT_FALSE(a.h->logged("subbarrier"));
}

TEST(EquationGate, CallbackWinsOverTargetAndModeReportsShowAndGo) {
    ParentsApp a;
    int called = 0;
    Value params(Table::make());
    params.set("target", "scenes.parents.createAccountScreen");
    params.set("callback", Value([&](const engine::Args&) -> Value {
                   ++called;
                   return Value();
               }));
    params.set("mode", "videos");
    // Cleared before the gate opens, so the "show" event found below belongs to this visit.
    a.h->clearLog();
    ASSERT_TRUE(a.open(barrier::EquationGate::kName, params));
    EXPECT_TRUE(a.h->logged("logging event  = subbarrier:videos:show"));
    a.press("digit_" + std::to_string(gate<barrier::EquationGate>()->question().answer));
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(a.h->logged("logging event  = subbarrier:videos:go"));
    // Gives a wrongly started scene change time to show before the gate is checked to be still
    // there.
    a.h->advance(500);
    EXPECT_TRUE(a.settled(barrier::EquationGate::kName)) << "no scene opens besides the callback";

    // The target alone is opened.
    params.set("callback", Value());
    params.set("mode", Value());
    // The gate is still on screen after the callback, so going home first makes the next opening a
    // new visit with the changed params.
    ASSERT_TRUE(a.open(kHome));
    ASSERT_TRUE(a.open(barrier::EquationGate::kName, params));
    a.press("digit_" + std::to_string(gate<barrier::EquationGate>()->question().answer));
    EXPECT_TRUE(a.waitFor("scenes.parents.createAccountScreen"));
}

TEST(EquationGate, HomeButtonFadesHome) {
    ParentsApp a;
    ASSERT_TRUE(a.gateFromHome());
    ASSERT_TRUE(a.press("barrierHome"));
    a.h->advance(1000);
    EXPECT_TRUE(a.waitFor(kHome, 5000));
    EXPECT_FALSE(engine::composer().find(barrier::EquationGate::kName));
}

// ---- Swipe gate

TEST(SwipeGate, DirectionsBySector) {
    // Eight sectors of 45 degrees, each centred on its direction, so "right" reaches 22.5 degrees
    // to both sides: 22.4 is still right, 22.6 is right-up, and 337.6 is right again from below.
    // Length is tested first, and anything under 300 is "short" whatever its angle.
    struct Case {
        double deg, length;
        const char* dir;
    };
    // Degrees counter-clockwise from the right, as a finger sees it (up is 90).
    for (auto c : {Case{90, 299, "short"}, Case{90, 300, "up"}, Case{0, 400, "right"},
                   Case{22.4, 400, "right"}, Case{22.6, 400, "right-up"}, Case{45, 400, "right-up"},
                   Case{67.4, 400, "right-up"}, Case{67.5, 400, "up"}, Case{112.6, 400, "left-up"},
                   Case{180, 400, "left"}, Case{270, 400, "down"}, Case{315, 400, "right-down"},
                   Case{337.6, 400, "right"}, Case{-22.4, 400, "right"}}) {
        double r = c.deg * M_PI / 180;
        // The vertical part is negated because screen y grows downwards while the angles count
        // upwards.
        EXPECT_EQ(barrier::directionOf(c.length * std::cos(r), -c.length * std::sin(r)), c.dir)
            << c.deg << " " << c.length;
    }
    EXPECT_EQ(barrier::requiredFingers("device"), 2);
    EXPECT_EQ(barrier::requiredFingers("simulator"), 1);
}

struct SwipeApp : ParentsApp {
    SwipeApp() : ParentsApp(offline({"swipegate"})) {}

    barrier::SwipeGate* g = nullptr;
    // The asked direction as an angle counter-clockwise from the right. It has to be set before
    // move() is used, which turns it into coordinates.
    double askedDeg = 0;
    // Opens the gate and fills g and askedDeg; false means neither can be relied on, so each test
    // asserts it first.
    bool reach() {
        if (!gateFromHome()) return false;
        g = gate<barrier::SwipeGate>();
        if (!g) return false;
        const std::string& d = g->asked();
        askedDeg = d == "up" ? 90 : d == "left" ? 180 : d == "down" ? 270 : 0;
        return true;
    }
    void touch(TouchPhase p, int id, double x, double y) {
        engine::runtime().input().touch(p, id, x, y);
    }
    // Finger id starts at its own place and moves `length` at asked + turn degrees.
    static double startX(int id) { return 450 + 60 * id; }
    static constexpr double startY = 420;
    void begin(int id) { touch(TouchPhase::Began, id, startX(id), startY); }
    // The length counts from the finger's start, not from its last place: move(1, 299) followed by
    // move(1, 300) goes one unit further. A positive turn swings the path counter-clockwise.
    void move(int id, double length, double turn = 0) {
        double r = (askedDeg + turn) * M_PI / 180;
        touch(TouchPhase::Moved, id, startX(id) + length * std::cos(r),
              startY - length * std::sin(r));
    }
    // Reports the start point wherever the finger last was; the phase can be Cancelled to play a
    // touch that was lost.
    void release(int id, TouchPhase p = TouchPhase::Ended) { touch(p, id, startX(id), startY); }
};

TEST(SwipeGate, TwoFingersPassAtThreeHundredWhileStillMoving) {
    SwipeApp a;
    ASSERT_TRUE(a.reach());
    EXPECT_EQ(shown(a), app::_t("swipe_to_" + a.g->asked()));
    a.begin(1);
    a.begin(2);
    a.move(1, 299);
    a.move(2, 299);
    EXPECT_FALSE(a.g->passed());
    // Finger 1 has now gone far enough and finger 2 is one short, so this shows that each finger
    // must cover the distance itself. No end is sent before the pass.
    a.move(1, 300);
    EXPECT_FALSE(a.g->passed());
    a.move(2, 300);
    EXPECT_TRUE(a.g->passed());
    EXPECT_TRUE(a.waitFor(kParentsHome));
}

TEST(SwipeGate, OneFingerWrongDirectionsAndTheSectorEdge) {
    SwipeApp a;
    ASSERT_TRUE(a.reach());
    // One finger alone, however far.
    a.begin(1);
    a.move(1, 600);
    EXPECT_FALSE(a.g->passed());
    // A second finger at right angles does not count, nor one just past the sector's edge.
    a.begin(2);
    a.move(2, 400, 90);
    EXPECT_FALSE(a.g->passed());
    // Sectors end 22.5 degrees from their middle, so at 22.6 this finger is read as going a
    // neighbouring way.
    a.move(2, 400, 22.6);
    EXPECT_FALSE(a.g->passed());
    // A third finger within the sector: two of three go the asked way.
    a.begin(3);
    // Fingers 1 and 3 now make up the two required, and finger 2, still off course, does not spoil
    // the pass.
    a.move(3, 400, 22.4);
    EXPECT_TRUE(a.g->passed());
}

TEST(SwipeGate, ALiftedOrLostFingerNoLongerCounts) {
    for (TouchPhase gone : {TouchPhase::Ended, TouchPhase::Cancelled}) {
        SwipeApp a;
        ASSERT_TRUE(a.reach());
        a.begin(1);
        a.begin(2);
        a.move(1, 400);
        // This finger had already gone 400, so if it were still counted, the next finger's move
        // would pass the gate.
        a.release(1, gone);
        EXPECT_EQ(a.g->activeTouches(), 1u);
        a.move(2, 400);
        EXPECT_FALSE(a.g->passed()) << engine::touchPhaseName(gone);
        // A move or an end of a touch the gate never saw begin changes nothing.
        a.move(7, 400);
        a.release(8);
        EXPECT_FALSE(a.g->passed());
        EXPECT_EQ(a.g->activeTouches(), 1u);
    }
}

// Events as SDL gives them to the window, through the window's own input path.
struct WindowInput {
    // SDL counts the starts of a subsystem, so the matching quit in the destructor leaves the
    // events running for other users.
    WindowInput() { SDL_InitSubSystem(SDL_INIT_EVENTS); }
    ~WindowInput() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }
    // The window is declared as large as the content area, so positions need no scaling between
    // the two.
    static void pump() {
        engine::pumpPlatformEvents(engine::Matrix{}, int(engine::display::contentWidth()),
                                   int(engine::display::contentHeight()));
    }
    // Passing SDL_TOUCH_MOUSEID as `which` marks the event as SDL's copy of a finger; the default
    // 0 is a real mouse.
    static void mouse(Uint32 type, double x, double y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.which = which;
            // The left button is reported as held, which makes the motion a drag rather than a
            // hover.
            e.motion.state = SDL_BUTTON_LMASK;
            e.motion.x = int(x);
            e.motion.y = int(y);
        } else {
            e.button.which = which;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = int(x);
            e.button.y = int(y);
        }
        SDL_PushEvent(&e);
        // Each event is pumped as soon as it is pushed, so the gate has handled it before the next
        // check.
        pump();
    }
    static void finger(Uint32 type, SDL_FingerID id, double x, double y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        // SDL gives finger positions as fractions of the window from 0 to 1, unlike the mouse's
        // pixels.
        e.tfinger.x = float(x / engine::display::contentWidth());
        e.tfinger.y = float(y / engine::display::contentHeight());
        SDL_PushEvent(&e);
        pump();
    }
};

TEST(SwipeGate, AMouseSwipesAloneAndOneFingerOfATouchScreenDoesNot) {
    SwipeApp a;
    ASSERT_TRUE(a.reach());
    WindowInput w;
    const double r = a.askedDeg * M_PI / 180, x0 = 600, y0 = 420;
    // The point `len` away from the start in the asked direction, shared by the finger and the
    // mouse so both follow the same path.
    auto along = [&](double len) {
        return engine::Point{x0 + len * std::cos(r), y0 - len * std::sin(r)};
    };
    // A finger on a touch screen, and the mouse copy SDL makes of it: still two fingers wanted.
    w.finger(SDL_FINGERDOWN, 4, x0, y0);
    w.mouse(SDL_MOUSEBUTTONDOWN, x0, y0, SDL_TOUCH_MOUSEID);
    for (double len : {100.0, 250.0, 400.0}) {
        w.finger(SDL_FINGERMOTION, 4, along(len).x, along(len).y);
        // The copy goes as far as the finger itself. If it counted as a second finger, or as a
        // real mouse, the gate would pass here.
        w.mouse(SDL_MOUSEMOTION, along(len).x, along(len).y, SDL_TOUCH_MOUSEID);
    }
    EXPECT_EQ(engine::device::environment(), "device");
    EXPECT_FALSE(a.g->passed());
    w.finger(SDL_FINGERUP, 4, along(400).x, along(400).y);
    w.mouse(SDL_MOUSEBUTTONUP, along(400).x, along(400).y, SDL_TOUCH_MOUSEID);
    // Both the finger and its copy are gone, so nothing from this part can help the mouse swipe
    // below.
    EXPECT_EQ(a.g->activeTouches(), 0u);

    // The mouse: one drag of 300 the asked way passes.
    w.mouse(SDL_MOUSEBUTTONDOWN, x0, y0);
    // A real mouse press switches the environment, and with it the number of fingers required
    // drops from two to one.
    EXPECT_EQ(engine::device::environment(), "simulator");
    w.mouse(SDL_MOUSEMOTION, along(150).x, along(150).y);
    EXPECT_FALSE(a.g->passed());
    // Mouse coordinates are cut to whole pixels, so 301 leaves a pixel to spare over the 300
    // needed.
    w.mouse(SDL_MOUSEMOTION, along(301).x, along(301).y);
    EXPECT_TRUE(a.g->passed());
    w.mouse(SDL_MOUSEBUTTONUP, along(301).x, along(301).y);
    EXPECT_TRUE(a.waitFor(kParentsHome));
    // The device is no simulator for anything else (the login's test token, the splash).
    EXPECT_FALSE(corelib::platform::isSimulator());
}

TEST(SwipeGate, CallbackRunsOnceAndLaterTouchesDoNothing) {
    SwipeApp a;
    int called = 0;
    Value params(Table::make());
    params.set("target", "scenes.parents.createAccountScreen");
    params.set("callback", Value([&](const engine::Args&) -> Value {
                   ++called;
                   return Value();
               }));
    // Opened directly to hand over the params, so g and askedDeg, which reach() would fill, are
    // set by hand below.
    ASSERT_TRUE(a.open(barrier::SwipeGate::kName, params));
    a.g = gate<barrier::SwipeGate>();
    ASSERT_TRUE(a.g);
    const std::string& d = a.g->asked();
    a.askedDeg = d == "up" ? 90 : d == "left" ? 180 : d == "down" ? 270 : 0;
    a.begin(1);
    a.begin(2);
    a.move(1, 350);
    a.move(2, 350);
    // The gate passed at 350; these longer moves, and the third finger after them, would raise the
    // count if the gate kept checking.
    a.move(1, 420);
    a.move(2, 420);
    a.release(1);
    a.begin(3);
    a.move(3, 500);
    EXPECT_EQ(called, 1);
    a.h->advance(500);
    EXPECT_TRUE(a.settled(barrier::SwipeGate::kName));

    // Leaving switches its listener and multitouch off.
    a.release(2);
    a.release(3);
    ASSERT_TRUE(a.press("barrierBack"));
    EXPECT_TRUE(a.waitFor(kHome));
    EXPECT_FALSE(engine::runtime().input().multitouch());
}

}  // namespace
