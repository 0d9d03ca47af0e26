/*
 * Runs a game of pairs from the deal to the win. onCreate works out the grid and card size from
 * the number of items, then resetGame clears the state and starts a timer that calls createTile
 * once per card. A tap reaches TileListener, which turns the card; the second card of a turn locks
 * play through frame->canPlay and schedules clearSelectedTiles. That method removes a matching
 * pair or turns both cards back, and unlocks play. The win test compares tilesFound with tileNb,
 * so both are reset along with the card lists.
 */
#include "scenes/games/memory.h"

#include <cmath>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/contentServices.h"
#include "app/game/contentNumbers.h"
#include "app/gameConf/gameConf.h"
#include "corelib/ui/commonUi.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace scenes {

using engine::BaseDir;
using engine::Value;
namespace display = engine::display;
namespace physics = engine::physics;

namespace {

const engine::Logger mlog("MEMORY");

long long rnd(long long lo, long long hi) { return engine::runtime().random(lo, hi); }

}  // namespace

// ---------------------------------------------------------------- creation

void Memory::onCreate() {
    contentData.set("timer", false);
    tutorial = "memory";
    preloadItemSounds();

    const size_t items = entryItems().size();
    // The column count may be fractional, and createTile relies on that. Five items give 10 cards,
    // 3 lines and 3.33 columns; six give 12 cards, 3 lines and exactly 4 columns. Without items
    // both counts are 0 and the divisions are skipped.
    maxTile = int(2 * items);
    maxLines = int(std::floor(std::sqrt(double(maxTile))));
    maxColumns = maxLines > 0 ? double(maxTile) / maxLines : 0;
    if (maxTile > 0) {
        const double W = display::contentWidth(), H = display::contentHeight();
        tileSize =
            std::min(std::floor((W - app::leftWallWidth - app::rightWallWidth) * 0.8 / maxColumns),
                     std::floor((H - app::groundHeight) * 0.8 / maxLines));
    }
    const double r = tileSize / kArtSide;
    // With a tileSize of 158 the ratio is 0.5, giving insets of 5 and 12 (11.5 rounded up).
    a = std::round(kArtInsetTopLeft * r);
    b = std::round(kArtInsetBottomRight * r);

    usePhysics();  // downwards, whatever gravity the scene before left
    auto& f = buildFrame();
    resetGame();
    f.showRoundedRect(true);
    f.setWall(true);
    f.setTarget(double(items));
}

void Memory::onDestroy() {
    tiles.clear();
    currentSelection.clear();
    memoryAssetList.clear();
}

// ---------------------------------------------------------------- dealing

void Memory::resetGame() {
    hasWon = false;
    stopAll();
    if (frame) frame->resetActivityLayer();
    tiles.clear();
    tileNb = 0;
    tilesFound = 0;
    currentSelection.clear();

    memoryAssetList.clear();
    for (auto& item : entryItems()) memoryAssetList.push_back({item, false});

    // No repetitions would be a timer for ever: without cards there is nothing to deal.
    if (maxTile > 0)
        every(
            2,
            [this](int) {
                createTile();
                ++tileNb;
            },
            maxTile);
    // The timer deals one card every 2 ms, so the starter follows about a second after the last
    // card: 1024 ms for 12 cards.
    after(1000 + 2.0 * maxTile, [this] {
        hasWon = false;
        if (frame) frame->startStarter();
    });
}

void Memory::createTile() {
    if (!frame || !frame->activityLayer) return;
    if (memoryAssetList.empty()) {
        mlog("no item left to deal a card from");
        return;
    }
    // Dividing by the fractional column count spreads an uneven deal over the rows. With 10 cards
    // and 3.33 columns, card 3 lands in column 3 of row 0, card 4 in column 0 of row 1 and card 7
    // in column 0 of row 2: rows of 4, 3 and 3.
    const int n = tileNb;
    const int column = int(std::floor(std::fmod(double(n), maxColumns)));
    const int row = int(std::floor(n / maxColumns));

    // Each item gives two cards: it leaves the list at its second draw.
    const size_t pick = size_t(rnd(1, (long long)memoryAssetList.size()) - 1);
    // Copied out first, because the erase below destroys the list entry.
    Value item = memoryAssetList[pick].item;
    if (memoryAssetList[pick].hasBeenUsed)
        memoryAssetList.erase(memoryAssetList.begin() + long(pick));
    else
        memoryAssetList[pick].hasBeenUsed = true;

    auto tile = std::make_shared<Tile>();
    tile->id = n;
    tile->recto = item.get("img").asString();
    tile->audio = item.get("audio").asString();
    tile->group = display::newGroup(frame->activityLayer.get());
    tile->group->name = "memoryTile" + std::to_string(n);
    auto* g = tile->group.get();

    tile->back = cardFace(*g, "card_back_" + app::translations().getLanguage("en") + ".png", true);
    tile->front = cardFace(*g, "card_front.png", false);

    // The picture, inside the face and clear of the shadow.
    const double box = tileSize - a - b - 20;
    namespace cn = app::contentNumbers;
    const std::string where = entryName() + " item " + item.get("id").asString();
    const double iw = cn::sizeOr(item, "width", 0, where),
                 ih = cn::sizeOr(item, "height", 0, where);
    // The picture takes the full box width and its height follows the item's proportions: 200 by
    // 100 gives half the box. A missing size counts as 0 and gives a square.
    const double picH = iw > 0 && ih > 0 ? box * ih / iw : box;
    const BaseDir base = engine::files::exists(tile->recto, BaseDir::Resources) ? BaseDir::Resources
                                                                                : app::contentDir();
    if (!tile->recto.empty() && engine::files::exists(tile->recto, base))
        tile->picture = display::newImageRect(g, tile->recto, base, box, picH);
    if (!tile->picture) {
        // No picture on the device: the card names its item, so pairs still match.
        mlog("no picture \"" + tile->recto + "\" for a card");
        engine::TextOptions o;
        o.text = item.get("id").asString();
        o.font = app::globals().fawnFont;
        o.fontSize = std::max(10.0, box / 6);
        o.width = box;
        o.align = engine::TextAlign::Center;
        auto t = display::newText(g, o);
        t->setFillColor({0.1, 0.1, 0.2, 1});
        tile->picture = t;
    }
    tile->picture->xScale = tile->picture->yScale = 0.9;
    tile->picture->x = -a / 2 - 5;
    tile->picture->y = (iw > 0 && ih > 0 && ih / iw != 1) ? 0 : -a / 2 - 5;
    // Only the back shows at first. switchTile flips all three parts, so they must start in these
    // opposite states.
    tile->front->isVisible = false;
    tile->picture->isVisible = false;

    // Neighbouring cards stand 1.1 card widths apart, which leaves a tenth of a card between them
    // before the random shift of 1 to 10 units.
    g->x = std::floor(app::leftWallWidth + tileSize / 2 + column * 1.1 * tileSize +
                      double(rnd(1, 10)));
    g->y = std::floor(display::contentHeight() / 4 + row * 1.1 * tileSize + double(rnd(1, 10)));
    g->rotation = double(rnd(1, 5));
    const double spin = -5 + double(rnd(1, 10));

    // The body is the card face without its shadow.
    physics::BodyOptions o;
    o.type = physics::BodyType::Dynamic;
    physics::Element el;
    el.density = 6;
    el.friction = 0.5;
    el.bounce = 0.3;
    // For a tileSize of 158 the corners run from -74 to 67 on both axes. The body's middle is
    // therefore off the group's origin by (a - b) / 2, like the plain card of cardFace.
    const double lo = -tileSize / 2 + a, hi = tileSize / 2 - b;
    el.vertices = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};
    o.elements = {el};
    if (auto body = physics::addBody(tile->group, o)) body->setAngularVelocity(spin);

    // The listener holds the card weakly so that it does not keep a removed card alive; a tap
    // arriving after that finds nothing and returns false.
    std::weak_ptr<Tile> weak = tile;
    engine::onTap(tile->group, [this, weak](const engine::TapEvent&) {
        auto t = weak.lock();
        return t && TileListener(t);
    });
    tiles.push_back(tile);
}

engine::DisplayObjectRef Memory::cardFace(engine::Group& card, const std::string& file, bool back) {
    engine::DisplayObjectRef face;
    const std::string licence = contentData.get("licence").asString();
    if (!licence.empty() && app::safeComponent(licence)) {
        const std::string path = app::contentPath() + "/interface/" + licence + "/all/" + file;
        const BaseDir base =
            app::baseDirOf(contentData.get("licenceData").get("dir")).value_or(BaseDir::Resources);
        if (engine::files::exists(path, base))
            face = display::newImageRect(&card, path, base, tileSize, tileSize);
        if (!face) mlog("no card picture \"" + path + "\"");
    }
    if (face) return face;
    // A plain card in the art's layout keeps the game playable.
    auto rect = display::newRoundedRect(&card, (a - b) / 2, (a - b) / 2, tileSize - a - b,
                                        tileSize - a - b, tileSize / 16);
    rect->setFillColor(back ? engine::Color{0.25, 0.45, 0.85, 1} : engine::Color{1, 1, 1, 1});
    rect->stroke = engine::Paint::solid({0.2, 0.2, 0.3, 1});
    rect->strokeWidth = 2;
    return rect;
}

// ---------------------------------------------------------------- turning

bool Memory::TileListener(const std::shared_ptr<Tile>& tile) {
    if (!frame || !frame->canPlay) return true;
    // A second tap on the same card must not count as the second choice: the card would match
    // itself.
    for (auto& s : currentSelection)
        if (s == tile) return true;
    if (currentSelection.size() >= 2) return true;
    if (currentSelection.empty()) {
        switchTile(*tile);
        currentSelection.push_back(tile);
        play(tile->audio);
        return true;
    }
    // Play is locked while both cards are shown. clearSelectedTiles has to run to unlock it,
    // directly or once a burst ends.
    frame->canPlay = false;
    switchTile(*tile);
    currentSelection.push_back(tile);
    play(tile->audio);
    after(kRevealMs, [this] { clearSelectedTiles(); });
    return true;
}

void Memory::switchTile(Tile& tile) {
    for (auto& part : {tile.back, tile.front, tile.picture})
        if (part) part->isVisible = !part->isVisible;
    tile.faceUp = !tile.faceUp;
}

void Memory::clearSelectedTiles() {
    if (!frame || currentSelection.size() < 2) {
        currentSelection.clear();
        if (frame && frame->endType.empty()) frame->canPlay = true;
        return;
    }
    // These copies keep both cards alive after the selection and the tiles list let go of them.
    auto first = currentSelection[0], second = currentSelection[1];
    currentSelection.clear();
    if (first->recto == second->recto) {
        frame->addScore(1);
        // The win test below needs the count of pairs found.
        ++tilesFound;
        corelib::commonUI::winSound();
        for (auto& t : {first, second}) {
            // The burst is created and turned from the card's group, so this comes before
            // removeTile takes the group away.
            auto burst = corelib::commonUI::explosion(frame->activityLayer.get(), true, t->group);
            if (burst) burst->rotation = t->group->rotation;
            removeTile(t);
            // Runs only while the scene is shown: not once the child has left.
            playBurst(burst, [this] {
                if (!frame || !frame->endType.empty()) return;
                frame->canPlay = true;
                // tileNb is the number of cards dealt, so 12 cards need 6 pairs. Both bursts of
                // the last pair can get here, and hasWon lets only the first call won().
                if (2 * tilesFound == tileNb && !hasWon) {
                    hasWon = true;
                    won();
                }
            });
        }
        return;
    }
    switchTile(*first);
    switchTile(*second);
    frame->canPlay = true;
    corelib::commonUI::failSound();
}

void Memory::removeTile(const std::shared_ptr<Tile>& tile) {
    physics::removeBody(tile->group.get());
    tile->group->removeSelf();
    // std::erase compares against its argument while shifting elements, so the argument must be
    // the caller's own copy of the pointer and not a reference into tiles.
    std::erase(tiles, tile);
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.memory", scenes::Memory);
