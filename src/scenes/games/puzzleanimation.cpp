#include "scenes/games/puzzleanimation.h"

#include <algorithm>

#include "engine/runtime.h"

namespace scenes {

namespace display = engine::display;

namespace {

const engine::Logger alog("PUZZLEANIM");

long long rnd(long long lo, long long hi) { return engine::runtime().random(lo, hi); }

}  // namespace

const engine::Logger& PuzzleAnimation::log() const { return alog; }

void PuzzleAnimation::settlePicture() {
    // Always the same picture, whatever the entry brings.
    engine::Value d(engine::Table::make());
    d.set("filename", "image1.png");
    d.set("path", "Assets/puzzleanim");
    d.set("dir", engine::baseDirName(engine::BaseDir::Resources));
    contentData.set("imageData", d);
    texture = kPicture;
    textureDir = engine::BaseDir::Resources;
    contentData.set("texture", texture);
    contentData.set("textureDir", engine::baseDirName(textureDir));
}

void PuzzleAnimation::writeFrameOptions() {
    playW = display::contentWidth();
    playH = display::contentHeight();
    centreX = playW / 2;
    centreY = playH / 2;
    contentData.set("character", false);
    contentData.set("leftWidth", 0);
    contentData.set("rightWidth", 0);
    contentData.set("topHeight", 0);
    contentData.set("groundHeight", 0);
    contentData.set("timer", false);
    contentData.set("showscore", false);
    contentData.set("woodBackground", true);
}

void PuzzleAnimation::afterFrame() {
    // The back button stays: the child may leave the show while it plays. The
    // whole picture keeps clear of it, beside it or under it, whichever leaves
    // the picture larger.
    frame->showRoundedRect(false);
    auto back = frame->HUDLayer ? frame->HUDLayer->findByName("backBtn") : nullptr;
    if (!back || iWidth <= 0 || iHeight <= 0) return;
    const engine::Bounds b = back->contentBounds();
    if (b.empty()) return;
    const double W = display::contentWidth(), H = display::contentHeight();
    const double bandX = b.xMax + kBackMargin, bandY = b.yMax + kBackMargin;
    const double beside = std::min((W - 2 * bandX) / iWidth, H / iHeight);
    const double under = std::min(W / iWidth, (H - 2 * bandY) / iHeight);
    if (beside >= under)
        playW = std::max(0.0, W - 2 * bandX);
    else
        playH = std::max(0.0, H - 2 * bandY);
}

void PuzzleAnimation::finishingEnd() {
    // The whole picture stays a moment, then the show ends: nothing was won.
    after(kPictureMs, [this] {
        if (frame) frame->endGame("done");
    });
}

engine::Point PuzzleAnimation::restOf(const Piece& p) const {
    // The group is placed by the centre of its children (outline and shadow), so
    // the outline lies on the picture when that centre is as far from the play
    // area's centre as it is from the group's origin.
    const engine::Point off = p.group->childOffset();
    return {centreX - ratio * off.x, centreY - ratio * off.y};
}

void PuzzleAnimation::movePieces() {
    auto byNumber = [this](int nb) -> std::shared_ptr<Piece> {
        for (auto& p : pieceArray)
            if (p->nb == nb && p->group) return p;
        return nullptr;
    };
    for (int nb : pieceNBs)
        if (auto p = byNumber(nb)) p->group->parent()->toFront(p->group.get());
    // Thrown to places of their own, turned, in the order they are drawn: each
    // wholly on the screen, clear of the back button, and none hiding another
    // (smaller than on the picture when the screen cannot hold them so).
    const double W = display::contentWidth(), H = display::contentHeight();
    engine::Bounds back{0, 0, 0, 0};
    if (auto b = frame->HUDLayer ? frame->HUDLayer->findByName("backBtn") : nullptr)
        back = b->contentBounds();
    std::vector<std::shared_ptr<Piece>> thrown;
    std::vector<engine::Point> prefer;
    std::vector<double> turns;
    for (int nb : pieceNBs)
        if (auto p = byNumber(nb)) {
            thrown.push_back(p);
            prefer.push_back({100 + double(rnd(1, (long long)(W - 200))),
                              100 + double(rnd(1, (long long)(H - 200)))});
            turns.push_back(-90 + double(rnd(1, 180)));
        }
    auto allowed = [&](size_t, const engine::Bounds& b) {
        const double w = std::min(b.xMax, back.xMax + kScatterMargin) - std::max(b.xMin, back.xMin),
                     h = std::min(b.yMax, back.yMax + kScatterMargin) - std::max(b.yMin, back.yMin);
        return w <= 0 || h <= 0;
    };
    std::vector<engine::Point> at;
    double f = 1;
    for (double tried : {1.0, 0.9, 0.8, 0.7, 0.6, 0.55, 0.5, 0.45, 0.4, 0.35, 0.3}) {
        f = tried;
        std::vector<Reach> reach;
        for (size_t i = 0; i < thrown.size(); ++i) {
            Piece& p = *thrown[i];
            const double was = p.group->rotation;
            p.group->rotation = turns[i];
            sizePiece(p, f);
            const engine::Bounds b = p.group->contentBounds();
            reach.push_back({p.group->x - b.xMin, b.xMax - p.group->x, p.group->y - b.yMin,
                             b.yMax - p.group->y});
            p.group->rotation = was;
            sizePiece(p, 1);
        }
        if (spread(
                reach, prefer, allowed, [](const engine::Bounds&) { return 0.0; }, at))
            break;
    }
    for (size_t i = 0; i < thrown.size(); ++i) {
        auto& p = thrown[i];
        const double delay = double(p->nb) * 100;
        tween(p->group, {.props = {{"x", at[i].x}, {"y", at[i].y}, {"rotation", turns[i]}},
                         .time = 700,
                         .delay = delay,
                         .easing = engine::easing::outQuad});
        for (auto& o : {p->outline, p->shadow})
            tween(o, {.props = {{"xScale", f}, {"yScale", f}},
                      .time = 700,
                      .delay = delay,
                      .easing = engine::easing::outQuad});
    }
    after(3000, [this] { flyHome(0); });
}

void PuzzleAnimation::flyHome(size_t index) {
    if (index >= pieceNBs.size()) {
        puzzleFinished();
        return;
    }
    std::shared_ptr<Piece> p;
    for (auto& q : pieceArray)
        if (q->nb == pieceNBs[index] && q->group) p = q;
    if (!p) return flyHome(index + 1);
    const engine::Point home = homeOf(*p);
    std::weak_ptr<Piece> weak = p;
    for (auto& o : {p->outline, p->shadow})
        tween(o, {.props = {{"xScale", 1}, {"yScale", 1}},
                  .time = 3000,
                  .delay = 400,
                  .easing = engine::easing::outQuad});
    tween(p->group, {.props = {{"x", home.x}, {"y", home.y}, {"rotation", 0}},
                     .time = 3000,
                     .delay = 400,
                     .easing = engine::easing::outQuad,
                     .onComplete = [this, weak, index] {
                         // Home, it is part of the picture: no longer taken.
                         if (auto q = weak.lock()) {
                             q->shadow->alpha = 0;
                             if (q->drag) q->drag->stop();
                         }
                         ++flightsDone;
                         flyHome(index + 1);
                     }});
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.puzzleanimation", scenes::PuzzleAnimation);
