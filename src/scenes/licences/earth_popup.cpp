// The word planet's popup: the panel that drops over the planet when a word is
// tapped (or fades in when a game comes back), with the word's picture and
// letters, the name and the tutorial voices with their bouncing buttons, the
// drawing sub-menu and its how-to-draw video, and the launches of the word's
// games with their record.
#include <algorithm>

#include "app/core/Preferences.h"
#include "app/core/contentServices.h"
#include "app/game/contentNumbers.h"
#include "app/game/gameTools.h"
#include "corelib/core/analyticsManager.h"
#include "corelib/tools/audioManager.h"
#include "engine/easing.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/nativeui.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/timer.h"
#include "engine/videoview.h"
#include "scenes/licences/earth.h"
#include "scenes/licences/wordScreens.h"

namespace scenes::words {

using engine::BaseDir;
using engine::Table;
using engine::TouchPhase;
namespace display = engine::display;

namespace {

const engine::Logger llog("EARTH");
// Layout size of the card, in popup units with the origin at its centre. The panel picture is
// drawn 1.2 times larger (828 by 643.2), but buttons, letters and preview are placed from these
// unscaled numbers.
constexpr double kPanelW = 690, kPanelH = 536;

// One button's geometry and behaviour. The w and h values size both the pictures and the hit area,
// while scale and onScale change only the drawn off and on pictures. The fraction places the
// centre across the panel's width, and drop pushes it down from the bottom edge.
struct ButtonRow {
    const char* id;
    double w, h, scale, onScale, fraction, drop;
    bool shownAtOpening;
    double bounceDelay;  // 0: none
    const char* sound;
};
const char* const kBack = "Assets/audio/common/back.wav";
const char* const kTouch = "Assets/audio/common/character_touch.wav";
// The order of this table is part of the logic: press() switches on the 1-based row number, and
// tutorialStep() reads the first entry for the back button's bounce. The two "back" entries share
// a place but never show together: the first closes the popup, the second leaves the drawing
// sub-menu. Inserting or moving a row means changing those numbers too.
const ButtonRow kRows[] = {
    {"back", 136, 136, 1, 1.1, 0.02, 48, true, 2000, kBack},
    {"back", 136, 136, 1, 1.1, 0.02, 48, false, 0, kBack},
    {"dessiner", 136, 136, 1, 1.1, 0.3, 0, true, 1000, kTouch},
    {"colorier", 136, 136, 1, 1.1, 0.5, 0, true, 2000, kTouch},
    {"bonordre", 136, 136, 1, 1.1, 0.7, 0, true, 3000, kTouch},
    {"ecrire", 136, 136, 1, 1.1, 0.9, 0, true, 4000, kTouch},
    {"video", 198, 141, 1.2, 1.2, 0.35, 0, false, 1000, kTouch},
    {"draw", 198, 141, 1.2, 1.2, 0.75, 0, false, 1000, kTouch},
};

// Ties a button id to the scene it opens and to the settings file read from the word's own folder.
// A button whose id is absent here opens no game.
struct Launch {
    const char* id;
    const char* scene;
    const char* file;
};
const Launch kLaunches[] = {
    {"colorier", "scenes.canvas.maincanvas", "maincanvas.json"},
    {"draw", "scenes.canvas.grattage", "grattage.json"},
    {"bonordre", "scenes.games.spell", "spell.json"},
    {"ecrire", "scenes.games.lettergrattage", "lettergrattage.json"},
};

// Wraps a plain callback as the options table handed to the audio manager's play(). The arguments
// of the completion call are dropped and an empty value is returned.
Value onComplete(std::function<void()> f) {
    Value o(Table::make());
    o.set("onComplete", Value([f](const engine::Args&) -> Value {
              f();
              return Value();
          }));
    return o;
}

// Both pictures of a button stay in place and only their alpha is swapped. Either may be null when
// its picture could not be made, hence the separate tests.
void showOn(Earth::Button& b, bool on) {
    if (b.off) b.off->alpha = on ? 0 : 1;
    if (b.on) b.on->alpha = on ? 1 : 0;
}

// The hit area is centred on the button and includes its edges. Testing shown first is what
// separates the two back buttons, whose areas are identical.
bool hits(const Earth::Button& b, double x, double y) {
    return b.shown && std::abs(x - b.x) <= b.w / 2 && std::abs(y - b.y) <= b.h / 2;
}

}  // namespace

// ---------------------------------------------------------------- opening

void Earth::showPopUp(const Item& item, bool returningForm) {
    // The earlier popup's group must be taken off the display by hand before its record is
    // replaced.
    if (popup && popup->group) popup->group->removeSelf();
    // Replacing the record also destroys the old popup's alive token, so voices and timers still
    // waiting on that opening find it expired and do nothing.
    popup = std::make_unique<Popup>();
    Popup& p = *popup;
    p.item = item;
    p.language = language();
    const std::string name = item.word["name"].asString();
    corelib::analyticsManager().logEvent("popup", Value(Table::make()), Value(name));

    const double hw = display::contentWidth() / 2.0, hh = display::contentHeight() / 2.0;
    p.group = display::newGroup(view.get());
    p.group->name = "earth.popup";
    // The card starts centred half a screen above the top edge. With a content height of 768, hh
    // is 384: the card starts at y = -384, and its scaled half height of 321.6 keeps it wholly out
    // of view.
    p.group->x = hw;
    p.group->y = -hh;
    // The popup's group has just been added above everything in the view, so the logo is raised
    // again to stay over the card.
    if (logo && logo->parent() == view.get()) view->toFront(logo.get());

    // If the panel picture cannot be had, a white rounded box of the same size takes its place, so
    // the rest of the layout still has a card behind it.
    p.panel = resourcePicture(p.group.get(), "Assets/library/bg_popup.png", kPanelW, kPanelH, llog);
    if (!p.panel) {
        auto box = display::newRoundedRect(p.group.get(), 0, 0, kPanelW, kPanelH, 30);
        box->setFillColor({1, 1, 1, 1});
        p.panel = box;
    }
    p.panel->xScale = p.panel->yScale = 1.2;
    p.panel->name = "earth.popup.panel";

    Value size = item.word["size"];
    namespace cn = app::contentNumbers;
    const std::string where = "the word " + item.word["name"].asString();
    const double w = cn::sizeOr(size, "width", 0, where), h = cn::sizeOr(size, "height", 0, where);
    p.preview =
        resourcePicture(p.group.get(), item.word["dir"].asString() + "front.png", w, h, llog);
    if (p.preview && h > 0) {
        // The picture is centred in the upper half of the card, and a word without a height skips
        // this block because the scale divides by it.
        p.preview->y = -kPanelH / 4;
        // The picture is fitted to half the panel's height (268), and one at least twice as wide
        // as it is high is made 1.5 times smaller. At 400 by 300 the scale is 0.893 and the height
        // 268. At 600 by 200 it is 268 / 200 / 1.5 = 0.893, giving a width of 536 where the plain
        // fit would give 804, wider than the panel.
        const double s = h > w / 2 ? kPanelH / 2 / h : kPanelH / 2 / h / 1.5;
        p.preview->xScale = p.preview->yScale = s;
        p.preview->name = "earth.popup.preview";
    }
    drawLetters(p, item.word);
    makeButtons(p);
    // The whole card hears the touches (the buttons drawn on it told apart by
    // where they fall): its picture and word are on it, not over it.
    engine::onTouch(p.group, [this](const engine::TouchEvent& e) { return onPanelTouch(e); });

    // Held weakly on purpose: a shared copy in the callback would keep the token alive and the
    // test for a closed or replaced popup would never fail.
    std::weak_ptr<bool> open = p.alive;
    auto spoken = guard([this, open] {
        if (!open.expired()) sayName();
    });
    engine::TweenParams t;
    // A popup reopened after a game is set at its final place at once and only fades in. A tapped
    // word's popup falls there from above with a bounce.
    if (returningForm) {
        p.group->y = hh;
        p.group->alpha = 0;
        t.props = {{"alpha", 1}};
        t.time = 800;
    } else {
        t.props = {{"y", hh}};
        t.time = 900;
        t.easing = engine::easing::outBounce;
    }
    // The name is spoken only once the card has come to rest, and from there the tutorial voices
    // follow one another.
    t.onComplete = spoken;
    engine::tweenTo(p.group, t);
}

// Lays the word out from one picture per piece, then centres the whole group from the extent
// actually drawn. A word with no text in the popup's language is logged and gets no letters, and
// the popup opens all the same.
void Earth::drawLetters(Popup& p, const Value& word) {
    Value text = word["loc"][p.language];
    if (!text.isString() || text.strRef().empty()) {
        llog("no letters for " + word["name"].asString() + " in " + p.language);
        return;
    }
    const auto pieces = app::gameTools::splitWord(text.strRef());
    const double n = double(pieces.size());
    p.letters = display::newGroup(p.group.get());
    p.letters->name = "earth.popup.letters";
    double left = 0, right = 0;
    bool any = false;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Separators get no picture, but the index still advances and so leaves a gap of one slot
        // in the word.
        if (pieces[i] == " " || pieces[i] == "_") continue;
        auto img = resourcePicture(p.letters.get(), app::gameTools::letterImagePath(pieces[i]), 0,
                                   0, llog);
        // An image of zero width would make the scale below divide by zero.
        if (!img || img->width() <= 0) continue;
        // Each piece gets an equal share of the panel's width, capped at a scale of 0.15. For 5
        // pieces and an image 400 wide, 690 / 5 / 400 = 0.345 is cut to 0.15, a letter 60 wide.
        // For 20 pieces the share wins: 0.08625, a letter 34.5 wide.
        const double s = std::min(kPanelW / n / img->width(), 0.15);
        img->xScale = img->yScale = s;
        img->setFillColor({0.26, 0.52, 0.89, 1});
        const double sw = img->width() * s;
        img->x = double(i) * (sw + 3);
        img->name = "earth.popup.letter" + std::to_string(i + 1);
        left = any ? std::min(left, img->x - sw / 2) : img->x - sw / 2;
        right = any ? std::max(right, img->x + sw / 2) : img->x + sw / 2;
        any = true;
    }
    // Shifts the group so that the middle of the drawn letters falls on the card's centre. Five
    // letters 60 wide stand at 0, 63 and so on to 252, so they span -30 to 282 and the shift is
    // -126.
    p.letters->x = -(left + right) / 2;
    p.letters->y = kPanelH / 10;
}

// Builds every button at once, those of the drawing sub-menu hidden, so that changing menu is only
// a matter of flipping visibility.
void Earth::makeButtons(Popup& p) {
    int row = 0;
    for (const auto& r : kRows) {
        ++row;
        Button b;
        b.id = r.id;
        b.row = row;
        b.w = r.w;
        b.h = r.h;
        // Popup units run from the card's centre. The "dessiner" row gives x = -345 + 690 * 0.3 =
        // -138 and y = 268 - 68 = 200. The back rows, with a drop of 48, sit at y = 248, below the
        // unscaled panel's edge for part of their height but still on the enlarged picture.
        b.x = -kPanelW / 2 + kPanelW * r.fraction;
        b.y = kPanelH / 2 - r.h / 2 + r.drop;
        b.bounceDelay = r.bounceDelay;
        b.shown = r.shownAtOpening;
        b.group = display::newGroup(p.group.get());
        b.group->x = b.x;
        b.group->y = b.y;
        b.group->isVisible = b.shown;
        // The suffix keeps the object names distinct, since rows 1 and 2 have the same id.
        b.group->name = "earth.popup." + b.id + (row == 2 ? "2" : "");
        const std::string folder = b.id == "back" ? "common" : "library";
        b.on = resourcePicture(b.group.get(), "Assets/" + folder + "/" + b.id + "_on.png", r.w, r.h,
                               llog);
        b.off = resourcePicture(b.group.get(), "Assets/" + folder + "/" + b.id + "_off.png", r.w,
                                r.h, llog);
        if (b.on) b.on->xScale = b.on->yScale = r.onScale;
        if (b.off) b.off->xScale = b.off->yScale = r.scale;
        showOn(b, false);
        p.buttons.push_back(std::move(b));
    }
}

// ---------------------------------------------------------------- buttons

bool Earth::onPanelTouch(const engine::TouchEvent& e) {
    // With no popup left, the touch is still claimed so that it does not fall through to what lies
    // beneath.
    if (!popup || !popup->group) return true;
    Popup& p = *popup;
    // Hit areas are in popup units, so the point is converted through the group, which also holds
    // while the card is still moving.
    auto local = p.group->contentToLocal(e.x, e.y);
    switch (e.phase) {
        case TouchPhase::Began:
            // Focus keeps the rest of this touch coming to the card even when the finger slides
            // off it.
            engine::setFocus(p.group, e.id);
            for (auto& b : p.buttons)
                if (hits(b, local.x, local.y)) {
                    b.selected = true;
                    showOn(b, true);
                }
            break;
        case TouchPhase::Moved:
            // The selection follows the finger: sliding off a button releases it and sliding onto
            // another lights that one, so what counts is where the finger is when it lifts.
            for (auto& b : p.buttons) {
                b.selected = hits(b, local.x, local.y);
                showOn(b, b.selected);
            }
            break;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled: {
            engine::setFocus(nullptr, e.id);
            std::weak_ptr<bool> open = p.alive;
            for (size_t i = 0; i < p.buttons.size(); ++i) {
                if (open.expired() || !popup) break;
                // A press that changes menu goes through flipButtons(), which clears every
                // selection, so a button that has just appeared under the finger is not pressed by
                // the same lift.
                if (popup->buttons[i].selected) press(popup->buttons[i]);
            }
            break;
        }
    }
    return true;
}

// Plays the row's sound, carries out its menu action, then updates the tutorial state for all rows
// alike, and last starts the game if the id has one. Closing only begins here: the popup record
// outlives the call until the closing tween ends, so the references to it stay good to the end.
void Earth::press(Button& b) {
    Popup& p = *popup;
    auto& audio = corelib::audioManager();
    const ButtonRow& row = kRows[b.row - 1];
    audio.preloadSound(row.sound);
    audio.play(row.sound);
    const std::string id = b.id;
    switch (b.row) {
        case 1:
            closePopUp();
            break;
        case 2:
            p.drawPhase = false;
            flipButtons();
            break;
        case 3: {
            flipButtons();
            // The drawing voice waits 700 ms after the sub-menu appears. drawPhase is set further
            // down, before this timer can fire, and drawingTutorial() needs it.
            std::weak_ptr<bool> open = p.alive;
            timers_.push_back(engine::performWithDelay(700, guard([this, open] {
                                                           if (!open.expired()) drawingTutorial(1);
                                                       })));
            break;
        }
        case 7:
            playVideo();
            break;
        default:
            break;
    }
    b.selected = false;
    showOn(b, false);
    // Any press ends the main menu's spoken guide for this opening, since tutorialStep() checks
    // this flag before steps 2 and 3.
    p.tutorial = false;
    // True after the draw-menu button and after the games of the main menu, which silences the
    // bounces still pending there. The back, video and draw buttons make it false, and that also
    // stops the drawing sub-menu's own guide.
    p.drawPhase = !(id == "back" || id == "video" || id == "draw");
    fadeTutorialVoice();
    // The back, draw-menu and video buttons stay on the planet; the others open their game.
    for (const auto& l : kLaunches)
        if (id == l.id) play(id, p.item.word);
}

// Swaps the main menu and the drawing sub-menu by inverting each button. At opening rows 1, 3, 4,
// 5 and 6 show and 2, 7 and 8 do not; one flip reverses this and a second restores it, so each
// entry to the sub-menu must be matched by one exit.
void Earth::flipButtons() {
    if (!popup) return;
    for (auto& b : popup->buttons) {
        b.shown = !b.shown;
        b.selected = false;
        showOn(b, false);
        if (b.group) b.group->isVisible = b.shown;
    }
}

// Schedules a bounce of the button with this id. All conditions are tested when the delay runs
// out, not when it is set, because the user may have changed menu or closed the card meanwhile.
void Earth::bounce(const std::string& id, double delay, double amount, bool needsMainPhase) {
    if (!popup) return;
    std::weak_ptr<bool> open = popup->alive;
    timers_.push_back(engine::performWithDelay(
        delay, guard([this, open, id, amount, needsMainPhase] {
            if (open.expired() || !popup || !popup->open) return;
            if (needsMainPhase && popup->drawPhase) return;
            for (auto& b : popup->buttons) {
                // Skipping hidden buttons makes "back" mean whichever of the two back buttons is
                // on screen.
                if (b.id != id || !b.shown || !b.group) continue;
                engine::TweenParams t;
                t.props = {engine::by("xScale", amount), engine::by("yScale", amount)};
                t.time = 600;
                t.iterations = 2;
                t.easing = engine::easing::continuousLoop;
                engine::tweenTo(b.group, t);
                return;
            }
        })));
}

// ---------------------------------------------------------------- voices

void Earth::sayName() {
    if (!popup) return;
    Popup& p = *popup;
    // The word's "dir" ends with a slash, so the language folder can be appended directly.
    const std::string path = p.item.word["dir"].asString() + p.language + "/char.mp3";
    auto& audio = corelib::audioManager();
    audio.preloadSound(path);
    std::weak_ptr<bool> open = p.alive;
    audio.play(path, onComplete(guard([this, open, path] {
                   // The name's sound is released even if this popup has gone by then; only the
                   // next step depends on the popup still being there.
                   corelib::audioManager().unloadSound(path);
                   if (!open.expired()) tutorialStep(1);
               })));
}

// The main menu's guide runs as a chain: step 1 loads the question and waits two seconds, step 2
// asks it while the buttons bounce, and step 3 points at the back button when the question ends.
// Steps 2 and 3 give up once a button was pressed, the drawing phase began or the card is closing.
void Earth::tutorialStep(int step) {
    if (!popup) return;
    Popup& p = *popup;
    std::weak_ptr<bool> open = p.alive;
    auto& audio = corelib::audioManager();
    const std::string folder = "Assets/audio/" + p.language + "/";
    if (step == 1) {
        tutorialVoice = folder + "popup_do_you_want_to_draw.mp3";
        audio.preloadSound(tutorialVoice);
        timers_.push_back(engine::performWithDelay(2000, guard([this, open] {
                                                       if (!open.expired()) tutorialStep(2);
                                                   })));
        return;
    }
    if (p.drawPhase || !p.tutorial || !p.open) return;
    if (step == 2) {
        const std::string voice = folder + "popup_do_you_want_to_draw.mp3";
        tutorialVoice = voice;
        // The delays in the button table are counted from the start of the voice, so the four
        // choices bounce one after another at 1, 2, 3 and 4 seconds. The back button is left for
        // step 3.
        for (const auto& b : p.buttons)
            if (b.shown && b.id != "back" && b.bounceDelay > 0)
                bounce(b.id, b.bounceDelay, 1.2, true);
        audio.play(voice, onComplete(guard([this, open] {
                       if (!open.expired()) tutorialStep(3);
                   })));
        return;
    }
    const std::string voice = folder + "popup_if_you_changed_your_mind.mp3";
    audio.preloadSound(voice);
    tutorialVoice = voice;
    bounce("back", kRows[0].bounceDelay, 1.2, true);
    audio.play(voice);
}

// The sub-menu's guide has two steps: the first voice offers the video and, when it ends, the
// second points at the drawing button. Leaving the drawing phase or closing the card between them
// ends the chain.
void Earth::drawingTutorial(int step) {
    if (!popup) return;
    Popup& p = *popup;
    if (!p.drawPhase || !p.open) return;
    std::weak_ptr<bool> open = p.alive;
    auto& audio = corelib::audioManager();
    const std::string voice =
        "Assets/audio/" + p.language + "/" +
        (step == 1 ? "drawing_i_can_show_you_how_to_draw.mp3" : "drawing_if_you_want_to_draw.mp3");
    audio.preloadSound(voice);
    tutorialVoice = voice;
    // The last argument must be false: drawPhase is true during this guide, and asking for the
    // main phase would suppress the bounce.
    bounce(step == 1 ? "video" : "draw", 1000, 1.5, false);
    if (step == 1)
        audio.play(voice, onComplete(guard([this, open] {
                       if (!open.expired()) drawingTutorial(2);
                   })));
    else
        audio.play(voice);
}

// ---------------------------------------------------------------- the video

void Earth::playVideo() {
    if (!popup) return;
    const Value word = popup->item.word;
    const std::string lang = popup->language;
    const double w = display::contentWidth(), h = display::contentHeight();
    if (videoLayer) videoLayer->removeSelf();
    // Over the screens, beneath the alerts; the side bar stands aside meanwhile.
    videoLayer = display::newGroup(engine::composer().overlayLayer().get());
    if (sideBar) sideBar->isVisible = false;
    videoLayer->name = "earth.video";
    // The black backdrop reaches 200 units past the content area on every side, to cover screen
    // margins outside it.
    auto backdrop = display::newRect(videoLayer.get(), w / 2, h / 2, w + 400, h + 400);
    backdrop->setFillColor({0, 0, 0, 1});
    // Touches do not stop the video until its sound has started a second later, so the lift of an
    // impatient finger cannot close it at once.
    videoTouchable_ = false;
    engine::onTouch(backdrop, [this](const engine::TouchEvent& e) {
        if (videoTouchable_ && e.phase == TouchPhase::Ended) stopVideo();
        return true;
    });
    // Taps are delivered apart from touches, so they need their own listener to be kept from the
    // screen below.
    engine::onTap(backdrop, [](const engine::TapEvent&) { return true; });

    auto& audio = corelib::audioManager();
    if (!music.empty()) audio.fadeoutAndKill(music, 50);
    const std::string dir = word["dir"].asString();
    videoView = engine::video::newVideoView(videoLayer.get(), w / 2, h / 2, 1024, 768);
    // The view holds this listener, so a shared pointer captured in it would keep the view alive
    // for good.
    std::weak_ptr<engine::VideoView> weak = videoView;
    videoView->setListener([this, weak](const engine::VideoViewEvent& e) {
        if (weak.expired()) return;
        if (e.phase == "failed")
            engine::native::showAlert("Error!", e.errorMessage, {"OK"}, [](int) {});
        else if (e.phase == "ended")
            stopVideo();
    });
    const std::string track = dir + lang + "/video_audio.mp3";
    audio.preloadStream(track);
    corelib::analyticsManager().logEvent("video", Value(Table::make()), word["name"]);
    auto file = engine::files::path(dir + "video.mp4", BaseDir::Resources);
    videoView->load(file.value_or(""));
    videoView->play();
    // The sound is a separate track started one second after the picture. The comparison with
    // videoView drops the start if this video was stopped or another has taken its place.
    timers_.push_back(engine::performWithDelay(1000, guard([this, weak, track] {
                                                   if (weak.expired() || weak.lock() != videoView)
                                                       return;
                                                   corelib::audioManager().play(track);
                                                   videoTouchable_ = true;
                                               })));
    tutorialVoice.clear();
    // Kept so that stopVideo() knows which track to fade.
    videoTrack_ = track;
}

// Reached both from the end of the film and from a touch. The missing layer makes a second call do
// nothing.
void Earth::stopVideo() {
    if (!videoLayer) return;
    if (videoView) videoView->pause();
    // The members are cleared at once, so the screen counts the video as over, while this local
    // reference keeps the layer until the zero-delay timer removes it.
    auto layer = videoLayer;
    videoLayer.reset();
    videoView.reset();
    videoTouchable_ = false;
    if (sideBar) sideBar->isVisible = true;
    if (!videoTrack_.empty()) corelib::audioManager().fadeoutAndKill(videoTrack_, 1000);
    videoTrack_.clear();
    // Removed after the event that stopped it has been handled.
    timers_.push_back(engine::performWithDelay(0, [layer] { layer->removeSelf(); }));
    // playVideo() faded the home music out, so it is started again for the sky now showing.
    playHomeMusic(skyState);
}

// ---------------------------------------------------------------- closing

void Earth::closePopUp() {
    // Closing has two stages: the flags, the planet's turn and the word's picture change at once,
    // while the card and the interaction mask go only when the tween ends.
    if (!popup) return;
    Popup& p = *popup;
    p.tutorial = false;
    // Pending bounces and guide steps test this flag, so they stay quiet while the card is still
    // leaving.
    p.open = false;
    deFreezeRotation();
    Value position = p.item.word["position"];
    // The picture returns to the scale in the word's record, or to 1 if it has none, whatever
    // scale it has at this moment.
    if (p.item.picture)
        p.item.picture->xScale = p.item.picture->yScale = app::contentNumbers::scaleOr(
            position, "scale", 1, "the word " + p.item.word["name"].asString());
    engine::TweenParams t;
    t.props = {{"y", -display::contentHeight() / 2.0}};
    t.time = 600;
    t.easing = engine::easing::inBack;
    std::weak_ptr<bool> open = p.alive;
    // If another popup opened while this one was leaving, the token has expired and the new card
    // and its mask are left alone.
    t.onComplete = guard([this, open] {
        if (open.expired() || !popup) return;
        if (interactionMask) interactionMask->removeSelf();
        interactionMask = nullptr;
        if (popup->group) popup->group->removeSelf();
        popup.reset();
    });
    engine::tweenTo(p.group, t);
}

// ---------------------------------------------------------------- launches

void Earth::play(const std::string& id, const Value& word) {
    // Builds the record for a game by layers: a copy of the word, then the game's settings file
    // over it, then the keys set here, which win over both. An id with no launch entry is logged
    // and nothing starts.
    const Launch* launch = nullptr;
    for (const auto& l : kLaunches)
        if (id == l.id) launch = &l;
    if (!launch) {
        llog("no game engine defined for " + id);
        return;
    }
    // A deep copy, because the keys written below must not end up in the word that the planet goes
    // on using.
    Value record = engine::deepCopy(word);
    std::string folder = word["dir"].asString();
    // Drops the final slash, "a/b/" becoming "a/b". The test matters because pop_back() on an
    // empty string is undefined.
    if (!folder.empty()) folder.pop_back();
    FileRecord file = readRecord(folder + "/" + launch->file);
    // A missing or unreadable settings file is only logged: the game still starts, with the word's
    // own values.
    switch (file.problem) {
        case FileProblem::Missing:
            llog("path is not valid");
            break;
        case FileProblem::Unreadable:
            llog("file is not valid");
            break;
        case FileProblem::Undecodable:
            llog("file does not decode: " + folder + "/" + launch->file);
            break;
        case FileProblem::None:
            for (const auto& [key, value] : file.record.asTable()->entries())
                record.set(key, value);
            break;
    }
    const std::string name = word["name"].asString();
    const std::string licence = word["licence"].asString();
    const std::string dots = app::contentPath() + "/dots/" + licence + "/all/";
    record.set("path", folder);
    // In the word "dir" is its folder, but in the launch record it names the base directory and
    // "path" holds the folder. The folder is therefore read from the word, not from the record.
    record.set("dir", engine::baseDirName(BaseDir::Resources));
    // Dot files are grouped by licence: the colouring game takes the one named after the word, the
    // drawing game the one with the "outline_" prefix.
    if (id == "colorier") record.set("dotsFilePath", dots + name + ".json");
    if (id == "draw") {
        // The outline was found over the word's drawing mask: its frame.
        record.set("dotsFilePath", dots + "outline_" + name + ".json");
        record.set("dotsFrame", "draw/masque_dessin.png");
    }
    if (id == "ecrire")
        for (const char* key : {"wordBanner", "topWord", "itemSquare"}) record.set(key, true);
    corelib::analyticsManager().logEvent(id, Value(Table::make()), Value(name));
    Value item(Table::make());
    item.set("id", name);
    item.set("img", folder + "/front.png");
    // Taken from the merged record, so texts given by the settings file replace the word's own.
    item.set("loc", record["loc"]);
    item.set("audio", folder + "/" + language() + "/name.mp3");
    // The word goes along as a list of one item, in the "data" parameter from which this screen
    // also reads the first item on a return.
    record.set("items", Value(Table::array({item})));
    Value params(Table::make());
    params.set("data", record);
    go(launch->scene, 1000, params);
}

}  // namespace scenes::words
