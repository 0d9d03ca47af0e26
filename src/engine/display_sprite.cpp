/*
 * Cuts a texture into numbered frames and plays sequences of them as sprites. newImageSheet loads
 * the texture, checks the listed frames and builds the sheet. On each tick animateSprites calls
 * advance on the living sprites; advance turns elapsed milliseconds into steps, setFrame picks the
 * sheet frame and size for each step, and the listener hears what happened. Frame numbers given to
 * setFrame and ImageSheet::frame start at 1, while index_ starts at 0.
 */
#include <algorithm>
#include <cmath>

#include "engine/display.h"
#include "engine/display_state.h"
#include "engine/numbers.h"
#include "engine/runtime.h"
#include "engine/texture.h"

namespace engine {

using namespace displaystate;

// ---- Image sheets ----

ImageSheet::ImageSheet(std::shared_ptr<Texture> tex, SheetOptions opt) : texture_(std::move(tex)) {
    frames_ = std::move(opt.frames);
    int cw = opt.sheetContentWidth, ch = opt.sheetContentHeight;
    // Listed frames win; the grid is only built without them. A 256 by 128 sheet with 64 by 64
    // frames gives 4 columns and 2 rows, and i = 5 lands at (64, 64).
    if (frames_.empty() && opt.width > 0 && opt.height > 0 && texture_) {
        // Grid in descriptor pixels.
        int gw = cw > 0 ? cw : texture_->width();
        int gh = ch > 0 ? ch : texture_->height();
        // A frame larger than the sheet still counts as one column and row, which also keeps the
        // divisor in the loop above zero.
        int cols = std::max(1, gw / opt.width), rows = std::max(1, gh / opt.height);
        int n = opt.numFrames > 0 ? opt.numFrames : cols * rows;
        for (int i = 0; i < n; ++i)
            frames_.push_back(
                {(i % cols) * opt.width, (i / cols) * opt.height, opt.width, opt.height});
    }
    if (texture_ && cw > 0 && ch > 0) {
        // Texture pixels per descriptor pixel: a texture 1024 wide described as 512 gives 2.
        ratioX_ = double(texture_->width()) / cw;
        ratioY_ = double(texture_->height()) / ch;
    }
    if (texture_) {
        // Drawn smaller, the texture keeps a copy in which each frame is scaled alone.
        std::vector<PixelRect> rects;
        // Both edges are rounded, not the width, so neighbours share the same pixel edge. At ratio
        // 1.5, frames 5 wide become 0 to 8 and 8 to 15, with no gap or overlap.
        for (const SheetFrame& f : frames_)
            rects.push_back({int(std::lround(f.x * ratioX_)), int(std::lround(f.y * ratioY_)),
                             int(std::lround((f.x + f.width) * ratioX_)),
                             int(std::lround((f.y + f.height) * ratioY_))});
        textures::setFrameRects(*texture_, rects);
    }
}

// Frame numbers start at 1; anything outside the range gives nullptr. The pointer leads into
// frames_, so it must not outlive the sheet.
const SheetFrame* ImageSheet::frame(int n) const {
    if (n < 1 || n > int(frames_.size())) return nullptr;
    return &frames_[size_t(n - 1)];
}

std::shared_ptr<ImageSheet> newImageSheet(const std::string& path, BaseDir base,
                                          const SheetOptions& options) {
    auto sel = textures::loadForDisplay(path, base);
    if (!sel.texture) return nullptr;
    SheetOptions opt = options;
    // A descriptor without its texture size refers to the plain picture.
    if (opt.sheetContentWidth <= 0 || opt.sheetContentHeight <= 0) {
        opt.sheetContentWidth = sel.contentWidth;
        opt.sheetContentHeight = sel.contentHeight;
    }
    for (const auto& f : opt.frames) {
        // A zero-sized frame at the origin is a row that draws nothing (a rejected row).
        if (f.x == 0 && f.y == 0 && f.width == 0 && f.height == 0) continue;
        if (f.width <= 0 || f.height <= 0 || f.x < 0 || f.y < 0 ||
            f.x + f.width > opt.sheetContentWidth || f.y + f.height > opt.sheetContentHeight) {
            // One bad frame rejects the whole sheet. Dropping just that frame would renumber those
            // after it.
            llog("image sheet " + path + ": a frame lies outside the texture");
            return nullptr;
        }
    }
    auto sheet = std::make_shared<ImageSheet>(sel.texture, std::move(opt));
    if (sheet->frameCount() == 0) {
        llog("image sheet " + path + " has no frames");
        return nullptr;
    }
    return sheet;
}

// ---- Sprites ----

Sprite::Sprite(std::shared_ptr<ImageSheet> sheet, std::vector<SequenceData> seqs)
    : Image(sheet, 1), sequences_(std::move(seqs)) {
    // Without sequences, one is made that counts all the sheet's frames, or a single frame when
    // there is no sheet.
    if (sequences_.empty()) {
        SequenceData d;
        d.count = sheet ? sheet->frameCount() : 1;
        sequences_.push_back(d);
    }
    sequenceName_ = sequences_.front().name;
    setFrame(1);
}
Sprite::~Sprite() = default;

// An unknown name falls back to the first sequence, though sequenceName_ keeps the name that was
// asked for.
const SequenceData* Sprite::seq() const {
    for (const auto& s : sequences_)
        if (s.name == sequenceName_) return &s;
    return sequences_.empty() ? nullptr : &sequences_.front();
}

int Sprite::numFrames() const {
    const SequenceData* s = seq();
    if (!s) return 0;
    return s->frames.empty() ? s->count : int(s->frames.size());
}

// Maps a zero-based position to a sheet frame number. With start 5, position 2 gives 7; with the
// list {3, 1, 4}, position 1 gives 1 and position 9 is held to the last entry, 4.
int Sprite::sheetFrameAt(int i) const {
    const SequenceData* s = seq();
    if (!s) return 1;
    return s->frames.empty() ? s->start + i
                             : s->frames[size_t(std::clamp(i, 0, int(s->frames.size()) - 1))];
}

// Rewinds and stops without telling the listener; the next play() emits "began". The name must be
// set before setFrame(), which looks the sequence up by it.
void Sprite::setSequence(const std::string& n) {
    playing_ = false;
    sequenceName_ = n;
    ended_ = false;
    fresh_ = true;
    passes_ = 0;
    direction_ = 1;
    setFrame(1);
}

void Sprite::setFrame(int n) {
    // With no frames the inner max keeps the upper limit at 0, so the clamp's range stays valid.
    index_ = std::clamp(n - 1, 0, std::max(0, numFrames() - 1));
    elapsed_ = 0;
    const SequenceData* s = seq();
    if (s && s->sheet)
        sheet_ = s->sheet;
    else if (!sheet_ && !sequences_.empty())
        sheet_ = nullptr;
    frame_ = sheetFrameAt(index_);
    if (sheet_) {
        texture_ = sheet_->texture();
        // A number the sheet does not have leaves the previous size in place.
        if (const SheetFrame* f = sheet_->frame(frame_)) {
            width_ = f->fullWidth();
            height_ = f->fullHeight();
        }
    }
}

// Continues from the current frame after a pause. A restart after the end does not emit "began"
// again, because only setSequence() sets fresh_ back.
void Sprite::play() {
    if (ended_) {
        // A finished run starts over from the sequence's first frame.
        ended_ = false;
        passes_ = 0;
        direction_ = 1;
        setFrame(1);
    }
    if (playing_) return;
    playing_ = true;
    if (fresh_) {
        fresh_ = false;
        emit("began");
    }
}

void Sprite::pause() { playing_ = false; }

void Sprite::emit(const char* phase) {
    if (!listener_) return;
    // A copy, run under the guard: the listener may replace itself, and one that throws
    // must not keep the frame's other sprites from moving.
    auto fn = listener_;
    guardCall("sprite", [&] { fn({phase, this}); });
}

// With time 1000 and 10 frames, a frame lasts 100 ms: 250 ms elapsed gives 2 steps and leaves 50
// ms for the next call. Without a sequence time, each call moves one frame.
void Sprite::advance(double dt) {
    if (!playing_) return;
    const SequenceData* s = seq();
    int n = numFrames();
    if (!s || n <= 0) return;
    double frameMs = s->time > 0 ? s->time / n : 0;
    int steps = 1;
    if (frameMs > 0) {
        elapsed_ += dt * timeScale;
        // A sequence time of next to nothing (from data) would ask for more
        // steps than an int holds: a frame moves at most two passes.
        const int most = 2 * n + 1;
        steps = clampedTo<int>(elapsed_ / frameMs, 0, most, 0);
        elapsed_ = steps == most ? std::fmod(elapsed_, frameMs) : elapsed_ - steps * frameMs;
    }
    // setFrame() clears elapsed_ at each step, so the remainder is saved here and put back after
    // the loop. Otherwise the animation would lose time and run slow.
    double keep = elapsed_;
    // playing_ is tested again for each step because a listener may pause the sprite in between.
    for (int i = 0; i < steps && playing_; ++i) {
        int next = index_ + direction_;
        const char* phase = "next";
        if (next < 0 || next >= n) {
            ++passes_;
            // A loopCount of 0 never ends. A bounce counts each direction as a pass: 3 frames with
            // loopCount 2 show 1, 2, 3, 2, 1 and end there.
            if (s->loopCount > 0 && passes_ >= s->loopCount) {
                playing_ = false;
                ended_ = true;
                emit("ended");
                return;
            }
            if (s->bounce && n > 1) {
                // Stepping back from the current index avoids showing the end frame twice. With a
                // single frame there is nowhere to turn, so that case loops instead.
                direction_ = -direction_;
                next = index_ + direction_;
                phase = "bounce";
            } else {
                next = 0;
                phase = "loop";
            }
        }
        setFrame(next + 1);
        emit(phase);
    }
    elapsed_ = keep;
}

std::optional<double> Sprite::getProperty(std::string_view k) const {
    if (k == "frame") return frameInSequence();
    if (k == "numFrames") return numFrames();
    if (k == "timeScale") return timeScale;
    return Image::getProperty(k);
}

void Sprite::drawContent(RenderBackend& be, double a) const { drawFrame(be, frame_, a); }

namespace display {

std::shared_ptr<Sprite> newSprite(Group* parent, std::shared_ptr<ImageSheet> sheet,
                                  std::vector<SequenceData> sequences) {
    auto cr = beginCreation("newSprite");
    if (!sheet) {
        llog("a sprite needs an image sheet");
        return nullptr;
    }
    auto s = std::make_shared<Sprite>(std::move(sheet), std::move(sequences));
    // The list holds weak pointers, so it does not keep a sprite alive.
    st().sprites.push_back(s);
    return place(parent, s, cr);
}

void animateSprites(double dtMs) {
    auto& v = st().sprites;
    std::erase_if(v, [](const std::weak_ptr<Sprite>& w) { return w.expired(); });
    // Listeners may create sprites during the loop, which grows the shared list and would
    // invalidate its iterators. New sprites first move on the next call.
    auto copy = v;
    for (auto& w : copy)
        if (auto s = w.lock()) s->advance(dtMs);
}

}  // namespace display
}  // namespace engine
