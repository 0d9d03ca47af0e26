/*
 * Plays a sticker reward as one chain of timed steps on a single current Sequence: backdrop, chest
 * game, opening, reveal, album button, collection row, flight into the row, end. Each step starts
 * the next from a timer, a tween's completion or the chest's sprite event. after(), every() and
 * tween() tie their work to the current sequence, so a sequence that is replaced, ended or off the
 * stage goes no further. A chest game reaches the opening through winSticker(). endSequence() runs
 * the caller's onComplete at most once, and leaving for the album skips it.
 */
#include "app/ui/stickerWinScreen.h"

#include <algorithm>
#include <cmath>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/ContentManager.h"
#include "app/core/contentServices.h"
#include "app/core/sceneManager.h"
#include "app/game/rayEffect.h"
#include "app/gameConf/gameConf.h"
#include "app/ui/collectionManager.h"
#include "corelib/tools/audioManager.h"
#include "corelib/tools/sheetinfo.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/uiMaker.h"
#include "engine/easing.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/services.h"

namespace app::stickerWinScreen {

using engine::BaseDir;
using engine::Table;
using engine::Value;
namespace display = engine::display;
namespace cm = app::collectionManager;

namespace {

const engine::Logger slog("STICKER WIN");

double W() { return display::contentWidth(); }
double H() { return display::contentHeight(); }

// Never destroyed: its display objects must not outlive the display at exit.
std::shared_ptr<Sequence>& state() {
    static auto* s = new std::shared_ptr<Sequence>();
    return *s;
}
// Holds the name given to setNextGame() until the next buildChest() takes and clears it, so a
// requested game counts for one reward.
std::string& nextGame() {
    static std::string g;
    return g;
}

std::string folder() { return contentPath() + "/interface/collection/all/"; }
std::string hitSound() { return contentPath() + "/interface/games/all/chestHit.mp3"; }
std::string jingle() { return contentPath() + "/interface/games/all/jingleWin.mp3"; }

// Stops everything the sequence owns; its objects stay where they are.
void stopOwned(Sequence& s) {
    for (auto& t : s.timers)
        if (t) t->cancel();
    s.timers.clear();
    // The end timer is kept apart from the list because startEndTimer() replaces it and
    // openAlbum() cancels it on its own.
    if (s.backTimer) s.backTimer->cancel();
    // tween() puts this tag on what it starts, so one call stops all of the sequence's tweens,
    // whichever objects they move. The runtime test covers a call made when no engine is running.
    if (engine::hasRuntime()) engine::runtime().tweens().cancelTag(s.tweenTag);
    s.hintWatcher.disarm();
    if (s.hand) s.hand->destroy();
}

// Once its screen is gone, the sequence lets go of what it showed (the backdrop
// at screen size, the chest, the sticker, the row): the ended sequence stays
// readable, but holds no picture until the next reward.
void releaseShown(Sequence& s) {
    // With root cleared, the frame hook in releaseWhenGone() returns early from then on, so the
    // release is done once per sequence.
    s.root.reset();
    for (auto* g : {&s.backgroundGroup, &s.rayGroup, &s.chestGroup, &s.othersGroup, &s.tutoGroup,
                    &s.itemGroup})
        g->reset();
    s.backButton.reset();
    s.background.reset();
    s.chest.sprite.reset();
    s.imageWon.reset();
    s.imageWonBg.reset();
    s.wordBg.reset();
    s.word.reset();
    s.albumButton.reset();
    s.row.reset();
    s.rowClip.reset();
    s.collection_item.reset();
    s.hand.reset();
    s.options.parent.reset();
}

// The hook reads state() on each frame instead of capturing a sequence, so the same hook serves
// whichever reward is current. It acts when the root has left the stage, for instance because the
// parent screen was removed; the caller's onComplete is not run on this path.
void releaseWhenGone() {
    engine::ensureFrameHook("stickerWin.release", engine::FramePhase::EnterFrame, [](double) {
        auto& s = state();
        if (!s || !s->root || s->root->isOnStage()) return;
        s->backButtonTouched = true;
        stopOwned(*s);
        if (s->chestTap) engine::runtime().input().removeListener(s->chestTap);
        s->chestTap = 0;
        releaseShown(*s);
    });
}

// The sequence is the current one, has not ended and is still on screen.
bool alive(const std::shared_ptr<Sequence>& s) {
    if (!s || s != state() || s->ended()) return false;
    if (!s->root || !s->root->isOnStage()) {
        // Its screen is gone: nothing of it runs any more.
        s->backButtonTouched = true;
        // The test also cleans up: the first callback to find the root off the stage stops the
        // remaining timers and tweens at once, without waiting for the frame hook.
        stopOwned(*s);
        return false;
    }
    return true;
}

std::shared_ptr<engine::Group> layer(engine::Group* parent, const std::string& name, double x = 0,
                                     double y = 0) {
    auto g = display::newGroup(parent);
    g->name = name;
    g->x = x;
    g->y = y;
    return g;
}

engine::TweenParams params(std::vector<engine::TweenProp> props, double ms,
                           engine::Easing easing = engine::easing::linear,
                           std::function<void()> done = nullptr) {
    engine::TweenParams p;
    p.props = std::move(props);
    p.time = ms;
    p.easing = easing;
    p.onComplete = std::move(done);
    return p;
}

void play(const std::string& path, BaseDir base = BaseDir::Resources) {
    auto& am = corelib::audioManager();
    // The base directory is given here because play() receives the path alone.
    am.preloadSound(path, base);
    am.play(path);
}

// The chest's frames: the frame table beside the picture, read as data.
std::shared_ptr<engine::ImageSheet> chestSheet() {
    const std::string data = folder() + "anim_open.json", picture = folder() + "anim_open.png";
    auto text = engine::files::readFile(data, BaseDir::Resources);
    if (!text) {
        slog("no chest frames " + data);
        return nullptr;
    }
    try {
        auto info = corelib::SheetInfo::fromJson(*text, data);
        // The "open" and "close" sequences of buildChest() use frames 1 to 6, so a shorter table
        // could not play them. Each failure in this function returns null, which makes
        // buildChest() go straight to the reveal.
        if (info->getFrameCount() < 6) {
            slog(data + " has fewer than six frames: no chest");
            return nullptr;
        }
        return corelib::imageSheetFor(*info, picture);
    } catch (const corelib::SheetError& e) {
        slog(std::string("chest frames refused: ") + e.what());
        return nullptr;
    }
}

void endSequence(const std::shared_ptr<Sequence>& s);
void reveal(const std::shared_ptr<Sequence>& s);
void chestTapped(const std::shared_ptr<Sequence>& s);

void buildChest(const std::shared_ptr<Sequence>& s) {
    static const char* const games[] = {"multiTap", "multiChest", "sushiBar", "useTheKey"};
    std::string game = nextGame();
    nextGame().clear();
    // An empty or unknown name falls back to a random entry; 0 to 3 are the indexes of the four
    // names above, so the range must follow the table if a game is added.
    if (std::find(std::begin(games), std::end(games), game) == std::end(games))
        game = games[engine::runtime().random(0, 3)];
    s->game = game;

    auto sheet = chestSheet();
    if (!sheet) {
        // Without a chest there is nothing to open: the sticker comes out at once.
        s->won = true;
        reveal(s);
        return;
    }
    engine::SequenceData open{"open", 1, 6, {}, 900, 1, false, nullptr};
    // The explicit list runs the frames backwards, 6 to 1, so the chest comes in closing and rests
    // shut.
    engine::SequenceData close{"close", 1, 6, {6, 5, 4, 3, 2, 1}, 900, 1, false, nullptr};
    engine::SequenceData half{"halfOpen", 2, 1, {}, 1000, 1, false, nullptr};
    auto sprite = display::newSprite(s->chestGroup.get(), sheet, {open, close, half});
    sprite->name = "stickerWin.chest";
    Chest& c = s->chest;
    c.sprite = sprite;
    if (const auto* f = sheet->frame(1)) {
        c.w = f->fullWidth();
        c.h = f->fullHeight();
    }
    // Coordinates are relative to chestGroup, whose origin is the middle of the screen, so x 0 is
    // centred. The chest's bottom edge rests a hundredth of the height above the screen's: with H
    // 768 and a chest 200 high, homeY is 384 - 100 - 7.68 = 276.32, and the bottom edge lands at
    // 760.32 on the screen.
    c.homeX = 0;
    c.homeY = H() / 2 - c.h / 2 - H() / 100;
    sprite->x = c.homeX;
    sprite->y = c.homeY;
    sprite->setSequence("close");
    sprite->play();
    sprite->xScale = sprite->yScale = 0.1;
    // Taps are ignored until canClick is turned on. This and the values below are set before the
    // chosen game receives the chest.
    c.canClick = false;
    c.startX = c.homeX;
    c.startY = c.homeY;
    c.chestHP = 10;
    auto& am = corelib::audioManager();
    am.preloadSound(hitSound());
    am.preloadSound(jingle());
    // The sequence owns the sprite and the sprite owns these callbacks, so a strong pointer in
    // them would keep both alive for ever.
    std::weak_ptr<Sequence> weak = s;
    sprite->setSpriteListener([weak](const engine::SpriteEvent& e) {
        auto seq = weak.lock();
        // The entrance animation "close" also reports "ended", so both won and the sequence name
        // are checked before the reveal starts.
        if (e.phase != "ended" || !alive(seq) || !seq->won) return;
        if (seq->chest.sprite && seq->chest.sprite->sequence() == "open") reveal(seq);
    });
    // The listener's handle is kept so that switchOffChestTaps() and the frame hook can remove it;
    // 0 stands for no listener.
    s->chestTap = engine::onTap(sprite, [weak](const engine::TapEvent&) {
        if (auto seq = weak.lock()) chestTapped(seq);
        return true;
    });
    if (game == "multiTap")
        multiTap(c);
    else if (game == "multiChest")
        multiChest(c);
    else if (game == "sushiBar")
        sushiBar(c);
    else
        useTheKey(c);
}

void bump(const std::shared_ptr<Sequence>& s) {
    Chest& c = s->chest;
    auto sprite = c.sprite;
    const double d = c.tapAnimDuration;
    if (s->game == "multiTap") {
        // A tenth bigger per tap, the bottom edge kept in place.
        sprite->y -= 0.05 * c.h;
        tween(sprite, params({engine::by("xScale", 0.2), engine::by("yScale", 0.2)}, d,
                             engine::easing::outBounce, [sprite, d] {
                                 tween(sprite, params({engine::by("xScale", -0.1),
                                                       engine::by("yScale", -0.1)},
                                                      d, engine::easing::outBounce));
                             }));
        return;
    }
    std::weak_ptr<Sequence> weak = s;
    tween(sprite,
          params({engine::by("y", -10), engine::by("xScale", 0.15), engine::by("yScale", 0.15)}, d,
                 engine::easing::linear, [weak, d] {
                     auto seq = weak.lock();
                     if (!seq) return;
                     // The way back uses absolute values, so hops that overlap under quick taps do
                     // not add up to a lasting shift or size.
                     tween(seq->chest.sprite,
                           params({{"y", seq->chest.startY}, {"xScale", 1}, {"yScale", 1}}, d));
                 }));
}

void chestTapped(const std::shared_ptr<Sequence>& s) {
    if (!alive(s) || !s->chest.canClick) return;
    play(hitSound());
    // With the 10 points set in buildChest(), nine taps leave 1 and the tenth brings 0, which
    // wins.
    if (--s->chest.chestHP < 1) {
        engine::runtime().tweens().cancel(s->chest.sprite.get());
        winSticker();
    }
    bump(s);
}

// Starts the "open" animation and leaves the rest to the sprite listener of buildChest(), which
// calls reveal() when it ends. The listener requires won, so winSticker() sets that first.
void openChest(const std::shared_ptr<Sequence>& s) {
    if (!alive(s)) return;
    play(jingle());
    s->chest.sprite->setSequence("open");
    s->chest.sprite->play();
}

// Returns null when the file does not exist, so that a decoration can be left out without stopping
// the reveal.
std::shared_ptr<engine::Image> picture(engine::Group* parent, const std::string& path,
                                       BaseDir base = BaseDir::Resources) {
    if (!engine::files::exists(path, base)) return nullptr;
    return display::newImage(parent, path, base);
}

void startEndTimer(const std::shared_ptr<Sequence>& s) {
    std::weak_ptr<Sequence> weak = s;
    // Cancelling the earlier timer keeps a single end pending and restarts the full delay.
    if (s->backTimer) s->backTimer->cancel();
    s->backTimer = engine::performWithDelay(kEndMs, [weak] {
        if (auto seq = weak.lock(); seq && seq == state()) endSequence(seq);
    });
}

// Moves the won sticker from the middle of the screen into its slot in the row. Both a tap on the
// sticker and the timer of rowIn() call it, and whichever comes first wins through flown. Before
// the row has come to rest, flightReady is false and a tap does nothing.
void flight(const std::shared_ptr<Sequence>& s) {
    if (!alive(s) || !s->flightReady || s->flown || !s->collection_item || !s->imageWon) return;
    s->flown = true;
    auto& tw = engine::runtime().tweens();
    // The pulse started in bouncingStickers() repeats endlessly and would go on changing the scale
    // during the flight.
    tw.cancel(s->imageWon.get());
    if (s->imageWonBg) tw.cancel(s->imageWonBg.get());

    auto target = s->collection_item;
    auto greyed = target->img;
    auto pic = s->imageWon;
    // Measures how long one local unit is on screen, which takes in the object's own scale and
    // those of all its parents.
    auto scaleOf = [](const engine::DisplayObject& g) {
        const auto a = g.localToContent(0, 0), b = g.localToContent(1, 0);
        return std::hypot(b.x - a.x, b.y - a.y);
    };
    // Place and size on screen must be read before the insert, because afterwards the same x, y
    // and scale mean something else in the new parent.
    const auto at = pic->parent()->localToContent(pic->x, pic->y);
    const double shown = pic->xScale * scaleOf(*pic->parent());
    target->insert(pic);
    const auto local = target->contentToLocal(at.x, at.y);
    const double inner = scaleOf(*target);
    pic->x = local.x;
    pic->y = local.y;
    // Keeps the sticker at the same visible size in its new parent: shown at 0.35 inside a slot
    // drawn at 0.7, it needs a scale of 0.5. A slot with no scale falls back to 1 to avoid
    // dividing by zero.
    pic->xScale = pic->yScale = inner > 0 ? shown / inner : 1;
    // The greyed picture gives the landing place and size, and fades as the won one covers it.
    // Without it the sticker keeps the place and size it has just been given.
    if (greyed) {
        pic->anchorX = greyed->anchorX;
        pic->anchorY = greyed->anchorY;
        tween(pic, params({{"x", greyed->x},
                           {"y", greyed->y},
                           {"xScale", greyed->xScale},
                           {"yScale", greyed->yScale}},
                          kFlightMs));
        tween(greyed, params({{"alpha", 0.01}}, kFlightMs));
    }
    tween(s->rayGroup, params({{"alpha", 0}}, 1000));
    if (s->imageWonBg) tween(s->imageWonBg, params({{"alpha", 0}}, 100));
    s->collection_item.reset();
    engine::runtime().input().removeListenersOf(pic.get());
    startEndTimer(s);
}

void openAlbum(const std::shared_ptr<Sequence>& s) {
    // albumArmed is false while the button rises and until rowIn() has run, so earlier taps on the
    // button are ignored.
    if (!alive(s) || !s->albumArmed) return;
    if (s->backTimer) s->backTimer->cancel();
    s->collection_item.reset();
    // Tells endSequence() to do nothing from here on, so the caller's onComplete does not run on
    // top of the scene change.
    s->leftForAlbum = true;
    stopOwned(*s);
    slog("to the album");
    sceneManager().gotoScene("scenes.album.collection", "fromBottom", 1000, Value(Table::make()));
}

void armAlbumButton(const std::shared_ptr<Sequence>& s) {
    if (!s->albumButton) return;
    // The row's clip joins itemGroup after the button and would otherwise cover it.
    s->itemGroup->toFront(s->albumButton.get());
    s->albumArmed = true;
}

// A row of more stickers than its panel holds has them drawn smaller, about the
// panel's middle, so that the whole set shows on its panel, the won one too.
void fitToPanel(cm::CollectionRow& row) {
    if (!row.item || !row.item->parent()) return;
    auto* block = row.item->parent();
    // The row still stands at its origin: content units are the row's.
    const engine::Bounds b = block->contentBounds();
    const double room = row.panelWidth - 2 * kRowMargin;
    // A row that fits is left alone, so this shrinks and does not enlarge. The second test stops a
    // panel narrower than its margins from giving a zero or negative factor.
    if (b.width() <= room || room <= 0) return;
    const double f = room / b.width(), middle = (b.yMin + b.yMax) / 2;
    block->xScale *= f;
    block->yScale *= f;
    block->x = f * block->x;
    // Adding (1 - f) * middle keeps the panel's middle line where it was. With f 0.8, middle 100
    // and y 0, the block moves to y 20, and the point at 100 lands on 80 + 20 = 100 again.
    block->y = f * block->y + (1 - f) * middle;
}

// Where the row comes to rest: at x, or moved sideways just enough that the won
// sticker shows whole in the clip when the row is wider than it.
double shownWhole(const engine::Container& clip, cm::CollectionRow& row, double x) {
    if (!row.item) return x;
    // The row is really moved to x so that the bounds are measured there; the caller has to set
    // its starting position afterwards.
    row.x = x;
    const engine::Bounds b = row.item->contentBounds();
    const double left = clip.contentToLocal(b.xMin, b.yMin).x,
                 right = clip.contentToLocal(b.xMax, b.yMax).x;
    // The clip's origin is its centre, so its sides lie at plus and minus half its width. With an
    // edge of 400, a sticker reaching 460 and x 3, the row rests at 3 - 60 = -57.
    const double edge = clip.width() / 2 - kRowMargin;
    // Row units are the clip's: the row is not scaled inside it.
    if (right > edge) return x - (right - edge);
    if (left < -edge) return x + (-edge - left);
    return x;
}

void rowIn(const std::shared_ptr<Sequence>& s) {
    if (!alive(s)) return;
    const double rowW = 0.85 * W();
    auto row = cm::drawItemCollection(s->itemWon, rowW);
    // Without a row there is no flight to wait for, so the album button starts taking taps
    // straight away.
    if (!row) {
        armAlbumButton(s);
        return;
    }
    fitToPanel(*row);
    s->row = row;
    s->collection_item = row->item;
    const double btnW = s->albumButton ? s->albumButton->width() : 0;
    const double btnH = s->albumButton ? s->albumButton->height() : 0;
    // Without a button, the row sits where a button of no size would have risen to.
    const double btnY = s->albumButton ? s->albumButton->y : H() - (H() / 2 + 200);
    auto clip = display::newContainer(s->itemGroup.get(), rowW + 100, H());
    clip->name = "stickerWin.rowClip";
    clip->xScale = clip->yScale = 0.7;
    clip->x = (W() - btnW - rowW) / 2;
    clip->y = 0;
    clip->insert(row);
    s->rowClip = clip;
    row->y = btnY + btnH / 2 - cm::kPanelHeight / 2;
    // Computed before the row is put at its start, since shownWhole() itself moves the row to
    // measure it.
    const double restX = shownWhole(*clip, *row, 3);
    // Starts the panel outside the clip on the right. With W 1000 the row is 850 wide and the clip
    // 950, so the clip ends at 475 from its centre, while the panel, centred at 950, begins at
    // 525.
    row->x = 100 + rowW;
    std::weak_ptr<Sequence> weak = s;
    tween(row, params({{"x", restX}}, 400, engine::easing::linear, [weak] {
              auto seq = weak.lock();
              if (!seq) return;
              // From here a tap can send the sticker off; if none comes, the timer below does so
              // after kEndMs.
              seq->flightReady = true;
              after(kEndMs, [weak] {
                  if (auto q = weak.lock()) flight(q);
              });
          }));
    armAlbumButton(s);
}

void albumButtonIn(const std::shared_ptr<Sequence>& s) {
    Value plots = gameConfLoader().getConf("fakelicences");
    Value plot;
    // The record is copied because its callback is cleared below, and the shared configuration
    // must stay as it is. If several entries have this id, the last one is used.
    for (size_t i = 1; i <= plots.size(); ++i)
        if (plots.at(i).get("id").asString() == "collection") plot = engine::deepCopy(plots.at(i));
    std::weak_ptr<Sequence> weak = s;
    if (!plot.isTable()) {
        slog("no \"collection\" plot in fakelicences: no album button");
        // The row waits as long as the button's rise would have taken, so the rest of the sequence
        // keeps its pace without a button.
        after(1000, [weak] {
            if (auto seq = weak.lock()) rowIn(seq);
        });
        return;
    }
    // The configured tap action is dropped, since openAlbum() handles the tap and checks that the
    // sequence is still running.
    plot.set("callback", Value());
    Value local(Table::make());
    local.set("licence", "collection");
    local.set("lang", translations().getLanguage("en"));
    local.set("contentpath", contentPath());
    engine::DisplayObjectRef button;
    try {
        button = corelib::uiMaker().makeObject(plot, Value(), local);
    } catch (const std::exception& e) {
        slog(std::string("album button: ") + e.what());
    }
    if (!button) {
        after(1000, [weak] {
            if (auto seq = weak.lock()) rowIn(seq);
        });
        return;
    }
    s->albumButton = button;
    button->name = "stickerWin.album";
    s->itemGroup->insert(button);
    button->xScale = button->yScale = 0.7;
    // originY is where reveal() put itemGroup, and taking it off turns screen heights into local
    // ones. With H 768 and a button 200 high drawn at 0.7, the centre starts at screen y 838, so
    // its top edge is just at the bottom of the screen, and it rises to 684.
    const double h = button->height(), originY = H() / 2 + 200;
    button->x = W() * 6 / 7 - W() / 2;
    button->y = H() + 0.35 * h - originY;
    engine::onTap(button, [weak](const engine::TapEvent&) {
        if (auto seq = weak.lock()) openAlbum(seq);
        return true;
    });
    tween(button,
          params({{"y", H() - 0.42 * h - originY}}, 1000, engine::easing::inOutBack, [weak] {
              if (auto seq = weak.lock()) rowIn(seq);
          }));
}

// Runs once the sticker has risen: starts the endless pulse, fades the chest, turns on the rays
// and brings in the album button, which leads on to the row.
void bouncingStickers(const std::shared_ptr<Sequence>& s) {
    if (!alive(s)) return;
    engine::TweenParams pulse = params(
        {engine::by("xScale", 1.3 * s->targetScale), engine::by("yScale", 1.3 * s->targetScale)},
        1500, engine::easing::continuousLoop);
    pulse.iterations = 0;
    tween(s->imageWon, pulse);
    if (s->imageWonBg) {
        engine::TweenParams p = params({engine::by("xScale", 1.2), engine::by("yScale", 1.2)}, 1500,
                                       engine::easing::continuousLoop);
        p.iterations = 0;
        tween(s->imageWonBg, p);
    }
    if (s->chest.sprite)
        tween(s->chest.sprite, params({{"alpha", 0}}, 1500, engine::easing::outBack));
    // The rays belong to another layer than the sticker, so its place is first converted to
    // content coordinates.
    const auto at = s->itemGroup->localToContent(s->imageWon->x, s->imageWon->y);
    rayEffect::createRayEffect(s->rayGroup, at.x, at.y, 200, 10 * M_PI, 20, 50, 1, {1, 1, 1, 0.9},
                               {1, 1, 1, 0}, 9, 360);
    // No collection lists the sticker: no row, no flight; the end comes 4000 ms on.
    if (!cm::findCollection({s->licence, s->id, s->name}).isTable()) {
        slog("no collection lists " + s->itemWon);
        startEndTimer(s);
    }
    albumButtonIn(s);
}

void reveal(const std::shared_ptr<Sequence>& s) {
    if (!alive(s)) return;
    const std::string lang = translations().getSecondaryLanguage(translations().getLanguage("en"));
    play(contentPath() + "/loc/common/" + lang + "/" + s->name + ".mp3", contentDir());

    cm::StickerId id{s->licence, s->id, s->name};
    auto found = cm::stickerPicture(id);
    // This failure and the unreadable picture below return without starting the end timer, so the
    // screen stays until the back button or closeScreen() ends the sequence.
    if (!found) {
        slog("no picture for " + s->itemWon + ": the chest stays open");
        return;
    }
    auto* items = s->itemGroup.get();
    s->imageWonBg =
        display::newImageRect(items, folder() + "item_win.png", BaseDir::Resources, 250, 250);
    s->imageWon = display::newImage(items, found->path, found->base);
    if (!s->imageWon) {
        slog("the picture of " + s->itemWon + " cannot be read: the chest stays open");
        if (s->imageWonBg) s->imageWonBg->removeSelf();
        s->imageWonBg.reset();
        return;
    }
    s->imageWon->name = "stickerWin.sticker";
    // The width aimed at is 170, but the tween below adds this scale to the starting 0.1. A
    // picture 340 wide gets 0.5, ends at 0.6 and shows 204 wide.
    s->targetScale = s->imageWon->width() > 0 ? 170 / s->imageWon->width() : 1;
    s->imageWon->xScale = s->imageWon->yScale = 0.1;
    if (s->imageWonBg) {
        s->imageWonBg->name = "stickerWin.plate";
        s->imageWonBg->xScale = s->imageWonBg->yScale = 0.1;
    }
    // Placed before the items are laid out, because the word, the album button and the row all
    // compute their positions from this origin. The sticker starts at it and rises 220, to 20
    // above the middle of the screen.
    s->itemGroup->x = W() / 2;
    s->itemGroup->y = H() / 2 + 200;

    // The word and its plate at (halfW, 100) of the screen.
    const double wordY = 100 - s->itemGroup->y;
    s->wordBg = picture(items, folder() + "item_word.png");
    engine::TextOptions o;
    o.text = _t(s->name);
    o.font = globals().fawnFont;
    o.fontSize = 70;
    s->word = display::newText(items, o);
    s->word->setFillColor({0.39, 0.74, 1, 1});
    s->word->name = "stickerWin.word";
    if (s->wordBg) {
        const double room = s->wordBg->width() - 6;
        // Takes one point off at a time until the word fits its plate with 3 to spare on each
        // side. It stops at kMinWordSize, so a very long word may still be wider than the plate.
        while (s->word->width() > room && s->word->size() > kMinWordSize)
            s->word->setSize(s->word->size() - 1);
        s->wordBg->y = wordY;
        s->wordBg->xScale = s->wordBg->yScale = 0.1;
        s->wordBg->name = "stickerWin.wordPlate";
    }
    s->word->y = wordY;
    s->word->xScale = s->word->yScale = 0.1;

    std::weak_ptr<Sequence> weak = s;
    // The tap works once the row is in place; flight() ignores it before that.
    engine::onTap(s->imageWon, [weak](const engine::TapEvent&) {
        if (auto seq = weak.lock()) flight(seq);
        return true;
    });
    if (s->chest.sprite)
        tween(s->chest.sprite,
              params({{"xScale", 0.4}, {"yScale", 0.4}}, 1500, engine::easing::outBack));
    tween(s->imageWon, params({engine::by("y", -220), engine::by("xScale", s->targetScale),
                               engine::by("yScale", s->targetScale)},
                              1000, engine::easing::outBack, [weak] {
                                  if (auto seq = weak.lock()) bouncingStickers(seq);
                              }));
    if (s->imageWonBg)
        tween(s->imageWonBg,
              params({engine::by("y", -220), engine::by("xScale", 1), engine::by("yScale", 1)},
                     1000, engine::easing::outBack));
    for (const engine::DisplayObjectRef& o2 :
         {engine::DisplayObjectRef(s->word), engine::DisplayObjectRef(s->wordBg)})
        if (o2)
            tween(o2, params({engine::by("xScale", 1), engine::by("yScale", 1)}, 1000,
                             engine::easing::outBack));
}

// The common end for the back button, the end timer and closeScreen().
void endSequence(const std::shared_ptr<Sequence>& s) {
    if (!s || s->leftForAlbum) return;
    s->backButtonTouched = true;
    if (s->backFunctionCalled) return;
    if (s->backTimer) s->backTimer->cancel();
    // Set before the callback runs, so that an onComplete which ends the sequence again does not
    // run twice. The callback comes last, when the timers and tweens are already stopped, and so
    // may start another reward.
    s->backFunctionCalled = true;
    stopOwned(*s);
    if (s->options.onComplete) s->options.onComplete();
}

}  // namespace

// A pointer the caller does not own: null before the first launch, possibly an ended sequence
// later, and not to be kept across a new launch.
Sequence* current() { return state().get(); }

void setNextGame(const std::string& name) { nextGame() = name; }

void stickerWinLauncher(const Options& options) {
    auto sticker = cm::parseStickerId(options.item_won);
    if (!sticker || !options.parent) {
        slog(sticker ? "a sticker reward needs a parent"
                     : "the won sticker's id is not a sticker id: no sticker shown");
        // The caller's flow goes on at once when nothing can be shown.
        if (options.onComplete) options.onComplete();
        return;
    }
    if (auto old = state()) {
        // A sequence still running is stopped without its onComplete, and its objects stay in
        // their parent. Only one sequence is current at a time.
        old->backButtonTouched = true;
        stopOwned(*old);
    }
    static int serial = 0;
    auto s = std::make_shared<Sequence>();
    state() = s;
    releaseWhenGone();
    s->options = options;
    s->itemWon = sticker->full();
    s->licence = sticker->licence;
    s->id = sticker->id;
    s->name = sticker->name;
    // A number of its own for each launch keeps stopOwned() on an old sequence from cancelling the
    // new one's tweens.
    s->tweenTag = "stickerWin#" + std::to_string(++serial);

    // 1. The layers, bottom to top.
    s->root = layer(options.parent.get(), "stickerWin");
    s->backgroundGroup = layer(s->root.get(), "stickerWin.background");
    s->rayGroup = layer(s->root.get(), "stickerWin.rays");
    s->chestGroup = layer(s->root.get(), "stickerWin.chestLayer", W() / 2, H() / 2);
    s->othersGroup = layer(s->root.get(), "stickerWin.others", W() / 2, H() / 2);
    s->tutoGroup = layer(s->root.get(), "stickerWin.tuto");
    s->itemGroup = layer(s->root.get(), "stickerWin.items");
    slog("sticker " + s->itemWon + " won");

    // 2. The back button, top left, 10 below the top edge.
    std::weak_ptr<Sequence> weak = s;
    s->backButton = corelib::commonUI::backButton([weak] {
        if (auto seq = weak.lock()) endSequence(seq);
    });
    if (s->backButton) {
        // Inserted after the layers, so the button lies above all of them.
        s->root->insert(s->backButton);
        s->backButton->name = "stickerWin.back";
        const double bw = s->backButton->width() * s->backButton->xScale,
                     bh = s->backButton->height() * s->backButton->yScale;
        s->backButton->x = bw / 2;
        s->backButton->y = bh / 2 + 10;
    }

    // 3. The background drops from above the screen.
    // The picture as a picture, not a shape's fill: scaled to the screen once
    // and kept, where a fill is resampled on every frame the rays turn over it.
    engine::DisplayObjectRef bg;
    if (engine::files::exists(folder() + "bg.png", BaseDir::Resources))
        bg = display::newImageRect(s->backgroundGroup.get(), folder() + "bg.png",
                                   BaseDir::Resources, W(), H());
    if (!bg) {
        auto plain = display::newRect(s->backgroundGroup.get(), 0, 0, W(), H());
        plain->setFillColor({0.95, 0.9, 0.8, 1});
        bg = plain;
    }
    bg->x = W() / 2;
    bg->y = -H() / 2;
    bg->name = "stickerWin.backdrop";
    s->background = bg;
    tween(bg, params({engine::by("y", H())}, kDropMs, engine::easing::outBounce));

    // 4. The chest and its game, 1000 ms after the launch.
    after(kDropMs, [weak] {
        if (auto seq = weak.lock()) buildChest(seq);
    });
}

// Opens the chest, whichever game was played. The won flag makes further calls harmless, and
// canClick goes off so that taps no longer count.
void winSticker() {
    auto s = state();
    if (!alive(s) || s->won) return;
    s->won = true;
    Chest& c = s->chest;
    c.canClick = false;
    // The decoys and the key go; an empty layer takes their place.
    if (s->othersGroup) {
        auto* root = s->root.get();
        size_t index = 0;
        // The old layer's index is looked up before it is removed, so that the fresh one takes the
        // same depth between the chest and the hand.
        for (size_t i = 0; i < root->numChildren(); ++i)
            if (root->child(i) == s->othersGroup) index = i;
        s->othersGroup->removeSelf();
        auto fresh = display::newGroup(nullptr);
        fresh->name = "stickerWin.others";
        fresh->x = W() / 2;
        fresh->y = H() / 2;
        root->insert(index, fresh);
        s->othersGroup = fresh;
    }
    if (!c.sprite) {
        reveal(s);
        return;
    }
    std::weak_ptr<Sequence> weak = s;
    // homeX is 0, so any other x means that the game has moved the chest; it then slides home
    // before it opens. A chest that differs in height alone opens where it stands.
    if (c.sprite->x != 0) {
        tween(c.sprite,
              params({{"x", c.homeX}, {"y", c.homeY}}, 500, engine::easing::outBack, [weak] {
                  if (auto seq = weak.lock()) openChest(seq);
              }));
        return;
    }
    openChest(s);
}

// Also true when there has been no sequence at all, so a caller can take it as a signal to stop.
bool backButtonTouched() {
    auto s = state();
    return !s || s->ended();
}

void switchOffChestTaps() {
    auto s = state();
    if (!s || !s->chestTap) return;
    engine::runtime().input().removeListener(s->chestTap);
    s->chestTap = 0;
}

// Binds fn to the sequence current at the time of wrapping, and tests that one again when the call
// comes. If none is current when wrapping, the returned function does nothing.
std::function<void()> guard(std::function<void()> fn) {
    std::weak_ptr<Sequence> weak = state();
    return [weak, fn] {
        if (alive(weak.lock()) && fn) fn();
    };
}

// Works on the current sequence and does nothing if that is no longer alive. The timer is kept in
// the sequence's list, which lets stopOwned() cancel it.
void after(double ms, std::function<void()> fn) {
    auto s = state();
    if (!alive(s)) return;
    s->timers.push_back(engine::performWithDelay(ms, guard(std::move(fn))));
}

// Like after(), but repeating: the sequence is tested again on each tick, and fn receives the
// tick's count.
void every(double ms, std::function<void(int)> fn, int iterations) {
    auto s = state();
    if (!alive(s)) return;
    std::weak_ptr<Sequence> weak = s;
    s->timers.push_back(engine::performWithDelay(
        ms,
        [weak, fn](const engine::TimerEvent& e) {
            if (alive(weak.lock()) && fn) fn(int(e.count));
        },
        iterations));
}

// The way to animate anything in the sequence: it sets the tag that stopOwned() cancels by,
// replacing any tag in p, and guards the completion. The result is null when the object is null or
// the sequence is over.
engine::TweenHandle tween(const engine::DisplayObjectRef& obj, engine::TweenParams p) {
    auto s = state();
    if (!obj || !alive(s)) return nullptr;
    p.tag = s->tweenTag;
    if (p.onComplete) p.onComplete = guard(std::move(p.onComplete));
    return engine::tweenTo(obj, p);
}

std::string hintLicence() {
    Value lic = contentManager().currentData().get("licence");
    return lic.isString() ? lic.strRef() : std::string();
}

namespace {

// Plays one step of the hand's route and passes itself, with the next index, as the step's
// completion. The hand is destroyed after the last step; a cancelled or destroyed hand ends the
// chain. The steps are copied into each callback, since the caller's list is gone by then.
void runRoute(const std::weak_ptr<tuto::Cursor>& weakHand, std::vector<HintStep> steps, size_t i) {
    auto hand = weakHand.lock();
    if (!hand || hand->destroyed() || hand->isCancelled) return;
    if (i >= steps.size()) {
        hand->destroy();
        return;
    }
    const HintStep step = steps[i];
    auto next = guard([weakHand, steps, i] { runRoute(weakHand, steps, i + 1); });
    switch (step.kind) {
        case HintStep::Go:
            hand->goTo(step.x, step.y, next);
            break;
        case HintStep::Press:
            hand->touchAnim(-20, 0, next);
            break;
        case HintStep::PressForever:
            // Comes back to the same index, so steps listed after this one are not reached.
            hand->touchAnim(-20, 0, guard([weakHand, steps, i] { runRoute(weakHand, steps, i); }));
            break;
    }
}

}  // namespace

void chestHint(const std::string& direction, double waitX, double waitY, const std::string& edge,
               double startMs, std::function<std::vector<HintStep>()> route) {
    auto s = state();
    if (!alive(s)) return;
    auto hand = tuto::createCursor("MEDIUM", direction, hintLicence());
    s->tutoGroup->insert(hand);
    hand->x = waitX;
    hand->y = waitY;
    s->hand = hand;
    std::weak_ptr<tuto::Cursor> weakHand = hand;
    // The touch callback and the start timer share these two flags, since either may come first: a
    // touch before the start cancels the hint, and after it the hand handles touches itself.
    auto touched = std::make_shared<bool>(false), started = std::make_shared<bool>(false);
    std::weak_ptr<Sequence> weak = s;
    s->hintWatcher.arm([weak, weakHand, touched, started](const engine::TouchEvent&) {
        auto seq = weak.lock();
        if (!seq) return;
        seq->hintWatcher.disarm();
        *touched = true;
        // Before its start the hand goes at once; later it leaves by itself.
        if (!*started)
            if (auto h = weakHand.lock()) h->destroy();
    });
    after(startMs, [weakHand, touched, started, edge, route] {
        auto h = weakHand.lock();
        if (*touched || !h || h->destroyed()) return;
        *started = true;
        h->leaveOnTouch(edge);
        // The route is asked for at the start and not when the hint is set up, so it can use the
        // positions the objects have by then.
        runRoute(weakHand, route ? route() : std::vector<HintStep>{}, 0);
    });
}

// Removes the layers at once, then ends the sequence, which runs onComplete if it has not run yet.
// The root and the back button are not removed here.
void closeScreen() {
    auto s = state();
    if (!s) return;
    for (auto* g : {&s->backgroundGroup, &s->rayGroup, &s->chestGroup, &s->othersGroup,
                    &s->tutoGroup, &s->itemGroup})
        if (*g) (*g)->removeSelf();
    endSequence(s);
}

void rescaleChest(double xScale, double yScale, double ms) {
    auto s = state();
    if (!alive(s) || !s->chest.sprite) return;
    auto sprite = s->chest.sprite;
    // The second pass aims at the same absolute size, so if another tween changed the scale during
    // the first, the chest still comes back to it. The whole takes twice ms.
    tween(sprite, params({{"xScale", xScale}, {"yScale", yScale}}, ms, engine::easing::linear,
                         [sprite, xScale, yScale, ms] {
                             tween(sprite, params({{"xScale", xScale}, {"yScale", yScale}}, ms));
                         }));
}

}  // namespace app::stickerWinScreen
