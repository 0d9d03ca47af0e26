// The walker's tables: the log lines that mean a road is broken, the screens that
// end by themselves, the games with no end, the parental gates and how a parent
// answers them, and what a screen may claim against what must then hold.
#include <cstdio>
#include <filesystem>
#include <regex>

#include "app/Languages/translations.h"
#include "corelib/net/coreUser.h"
#include "engine/input.h"
#include "engine/nativeui.h"
#include "engine/runtime.h"
#include "walker/walker.h"

namespace walker {

// Each entry pairs a fragment of a log line with a short wording of the failure; different
// fragments may share one wording. Spaces and punctuation belong to the fragment. The table is
// built on the first call and then kept, so the reference stays valid.
const std::vector<LogPattern>& failurePatterns() {
    static const std::vector<LogPattern> table = {
        {". no such content.", "no such content"},
        {"no scene named", "no such scene"},
        {"[CommonUI] cannot open", "no such scene"},
        {"could not be made", "the scene could not be made"},
        {"could not be built", "the game could not be built"},
        {"cannot build ", "a plot could not be built"},
        {"no game engine", "no game engine"},
        {"load content failed", "the content could not be loaded"},
        {"] cannot open scenes.", "the scene could not open"},
        {"' not found", "a sheet module was not found"},
        {"unhandled error in", "an unhandled error"},
        {"the description has no page", "the book has no page"},
        {"cannot open: ", "the video could not open"},
    };
    return table;
}

// Compares whole scene names, so a scene whose name merely starts like an entry is not matched.
bool endsByItself(const std::string& scene) {
    static const char* const table[] = {
        "scenes.splashScreen",
        "scenes.loadingScreen",
        "scenes.video.videoLoader",
    };
    for (const char* s : table)
        if (scene == s) return true;
    return false;
}

// Gives the reason a scene is left out of reach, or null for a scene not in the table. The text is
// a literal, so the pointer outlives the call.
const char* unreachedReason(const std::string& scene) {
    struct Reason {
        const char* scene;
        const char* why;
    };
    static const Reason table[] = {
        {"scenes.demo", "the engine's own sample scene: only the engine's tests open it"},
        {"scenes.settings.settingsMenu",
         "its only entry is the settings button of the older header bar, which no other screen "
         "draws"},
    };
    for (const auto& r : table)
        if (scene == r.scene) return r.why;
    return nullptr;
}

bool hasNoEnd(const std::string& scene) {
    // Free play: the child leaves when done.
    static const char* const table[] = {
        "scenes.games.stickers",
        "scenes.games.photobooth",
    };
    for (const char* s : table)
        if (scene == s) return true;
    return false;
}

bool endsOnItsPanel(const std::string& scene) { return scene == "scripts.game.gameScene"; }

// Searching backwards from position 0 can match only at the very start, which makes this a prefix
// test.
bool isGate(const std::string& scene) { return scene.rfind("scenes.barrier.", 0) == 0; }

// Tells a gate's keys by the start of their label. On the basic gate the prefix takes in the OK
// key as well as the digits; the swipe gate has no keys, so it falls through to false.
bool isGateKey(const std::string& scene, const Control& c) {
    if (scene == "scenes.barrier.equation") return c.label.rfind("digit_", 0) == 0;
    if (scene == "scenes.barrier.basic") return c.label.rfind("keypad", 0) == 0;
    return false;
}

namespace {

// Empty when the question is absent or is not a text object; the number patterns in solveGate then
// find nothing and no key is pressed.
std::string questionText(testsupport::AppHarness& app) {
    auto q = std::dynamic_pointer_cast<engine::Text>(app.find("barrierQuestion"));
    return q ? q->text() : "";
}

void pressKey(testsupport::AppHarness& app, const std::string& name) {
    app.tapNamed(name);
    // Lets the app deal with this key before the next one is tapped.
    app.advance(600);
}

// Two fingers along the asked direction, far enough.
void swipe(testsupport::AppHarness& app, double dx, double dy) {
    auto& in = engine::runtime().input();
    // The fingers' midpoints: each path runs from half the distance before to half after. With dx
    // 360 the first finger goes from x 270 to 630 and the second from 570 to 930, both at y 400.
    const double x[2] = {450, 750}, y = 400;
    // Both fingers go down before a frame passes, so the app meets them together as one two-finger
    // gesture.
    for (int f = 0; f < 2; ++f) in.touch(engine::TouchPhase::Began, f, x[f] - dx / 2, y - dy / 2);
    app.frames(1);
    // Ten equal moves, 36 units each for a swipe of 360, with both fingers moved in the same
    // frame.
    for (int s = 1; s <= 10; ++s) {
        for (int f = 0; f < 2; ++f)
            in.touch(engine::TouchPhase::Moved, f, x[f] - dx / 2 + dx * s / 10,
                     y - dy / 2 + dy * s / 10);
        app.frames(1);
    }
    for (int f = 0; f < 2; ++f) in.touch(engine::TouchPhase::Ended, f, x[f] + dx / 2, y + dy / 2);
    app.frames(1);
}

}  // namespace

// Reads the question on screen and answers it by touch, picking the method from the scene's name.
// True means an answer was given, not that the gate opened; false means the scene or its question
// was not recognised, or the answer does not fit, and nothing was touched.
bool solveGate(testsupport::AppHarness& app) {
    const std::string scene = app.currentScene(), q = questionText(app);
    std::smatch m;
    if (scene == "scenes.barrier.equation") {
        // "a + ? = b" or "a - ? = b"
        if (!std::regex_search(q, m, std::regex(R"((\d+)\s*([+-])\s*\?\s*=\s*(\d+))")))
            return false;
        int a = std::stoi(m[1]), b = std::stoi(m[3]);
        // "4 + ? = 9" gives 9 - 4 = 5, and "7 - ? = 3" gives 7 - 3 = 4.
        int answer = m[2] == "+" ? b - a : a - b;
        // Just one digit key is pressed, so the answer must be a single digit: "3 - ? = 5" would
        // give -2 and is refused.
        if (answer < 0 || answer > 9) return false;
        pressKey(app, "digit_" + std::to_string(answer));
        return true;
    }
    if (scene == "scenes.barrier.basic") {
        // "a + b = " and what is typed so far
        if (!std::regex_search(q, m, std::regex(R"((\d+)\s*\+\s*(\d+)\s*=)"))) return false;
        // Types the sum from its leading digit: 8 + 7 = 15 presses keypad_1, then keypad_5, then
        // the OK key. Digits already typed stand after the equals sign, so they are not read as
        // part of the question.
        for (char d : std::to_string(std::stoi(m[1]) + std::stoi(m[2])))
            pressKey(app, std::string("keypad_") + d);
        pressKey(app, "keypadOk");
        return true;
    }
    if (scene == "scenes.barrier.swipe") {
        struct Way {
            const char* name;
            double dx, dy;
        };
        // The question is matched against the translated sentence for each direction, so this
        // works in whatever language the app shows. Screen y grows downwards, which is why up is
        // negative.
        for (Way w :
             {Way{"up", 0, -360}, Way{"down", 0, 360}, Way{"left", -360, 0}, Way{"right", 360, 0}})
            if (q == app::_t(std::string("swipe_to_") + w.name)) {
                swipe(app, w.dx, w.dy);
                return true;
            }
        return false;
    }
    return false;
}

// Sums up the pictures under the documents folder as one string of path, size and write time for
// each, so comparing two results shows whether something changed in between. A folder that cannot
// be opened gives an empty string.
std::string picturesWritten(const std::string& dataDir) {
    namespace fs = std::filesystem;
    std::string sig;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dataDir + "/documents", ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const auto ext = it->path().extension().string();
        if (ext != ".png" && ext != ".jpg" && ext != ".jpeg") continue;
        // A separate error code, so that one file that cannot be read does not stop the walk,
        // which ends when `ec` is set.
        std::error_code e2;
        sig += it->path().string() + ":" + std::to_string(it->file_size(e2)) + ":" +
               std::to_string(it->last_write_time(e2).time_since_epoch().count()) + ";";
    }
    return sig;
}

// Each entry names a claim, then says how to see that the screen makes it, then how to check that
// it holds. The check is given the data folder and the picture signature taken earlier; the login
// check needs neither and asks the user object instead.
const std::vector<Claim>& claims() {
    static const std::vector<Claim> table = {
        {"a login",
         [] {
             // Either sign is enough: the account menu showing or the congratulation text on
             // screen.
             auto menu = engine::display::stageRef()->findByName("parentsAccountMenu");
             return (menu && menu->isOnStage() && menu->isVisible) ||
                    textShown(app::_t("congrats_you_have_loggedin"));
         },
         [](const std::string&, const std::string&) {
             return corelib::coreUser().isExplicitLogin();
         }},
        // Saved into the photo library or an album of the app: a picture file of the
        // documents folder is new or rewritten.
        {"a saved picture", [] { return textShown(app::_t("picture_saved_to_library")); },
         [](const std::string& dir, const std::string& before) {
             // The signature includes size and write time, so a picture saved again under the same
             // name counts too.
             return picturesWritten(dir) != before;
         }},
    };
    return table;
}

// Picks what to type from the field's flags and its placeholder, and gives an empty string for an
// object that is not a text field. The order matters: a secure field whose hint mentions mail
// still gets the password.
std::string textFor(const engine::DisplayObject& obj) {
    auto* f = dynamic_cast<const engine::native::TextField*>(&obj);
    if (!f) return "";
    std::string hint = f->placeholder;
    // The cast is needed because tolower is undefined for negative values, which the bytes of
    // accented letters can be where char is signed.
    for (auto& c : hint) c = char(std::tolower((unsigned char)c));
    // The hint helps when the field is not marked secure; "Mot de passe" matches as well as
    // "Password". The login set for the run comes first, the built-in text only when that is
    // empty.
    if (f->isSecure || hint.find("pass") != std::string::npos)
        return gLogin.password.empty() ? "walker-Pass7" : gLogin.password;
    if (f->inputType == engine::native::InputType::Email || hint.find("mail") != std::string::npos)
        return gLogin.email.empty() ? "walker@example.org" : gLogin.email;
    // A lone digit is valid input for number, decimal and phone fields alike.
    if (f->inputType == engine::native::InputType::Number ||
        f->inputType == engine::native::InputType::Decimal ||
        f->inputType == engine::native::InputType::Phone)
        return "7";
    return "Walker";
}

}  // namespace walker
