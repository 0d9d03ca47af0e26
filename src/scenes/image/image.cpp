/*
 * Shows one news entry at a time and moves between entries by swipe or by a tap on the strip. Both
 * routes ask the content manager to start an entry, and its callback hands the result to
 * updateScene, which swaps the picture and reuses the panel, strip and highlight. Display objects
 * are registered through keep, because removeAll and goBack work on that list. Callbacks hold a
 * weak copy of alive_, which expires with the scene object and not when it is hidden, so members
 * that removeAll resets are tested for null as well. Hiding tears the screen down and then drops
 * the scene, so the next visit runs create again.
 */
#include "scenes/image/image.h"

#include <algorithm>
#include <cmath>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/ContentManager.h"
#include "app/core/contentServices.h"
#include "app/core/tools.h"
#include "app/gameConf/gameConf.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/tiles.h"
#include "corelib/ui/uiMaker.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/tween.h"

namespace scenes::image {

using engine::BaseDir;
using engine::Table;
namespace display = engine::display;

namespace {

const engine::Logger llog("NEWS");

double W() { return display::contentWidth(); }
double H() { return display::contentHeight(); }
std::string language() { return app::translations().getLanguage("en"); }

// Ids are whole numbers, given as numbers or as decimal text.
double numericId(const Value& entry) {
    // A missing, unreadable or out-of-range id gives 0, which sorts behind the positive ids.
    // std::stod stops at the first character that does not fit, so "17" and "17a" both give 17.
    Value id = entry.get("id");
    if (id.isNumber()) return id.asNumber();
    if (id.isString()) {
        try {
            return std::stod(id.strRef());
        } catch (const std::exception&) {
        }
    }
    return 0;
}

// Nil, tables and booleans become the empty string, so callers can pass a field without testing
// that it is there.
std::string text(const Value& v) { return v.isString() || v.isNumber() ? v.asString() : ""; }

// There is no fallback to another language: an entry without the current one gives an empty
// string, and the caller decides what stands in.
std::string localText(const Value& entry, const std::string& key) {
    Value t = entry.get(key);
    return t.isTable() ? text(t.get(language())) : "";
}

double panelWidth() { return 0.35 * W(); }
// The panel is as tall as the screen and placed by its centre, so at rest just its lowest 50 px
// show at the top. With H = 768 the centre is at -334 and the lower edge at 50.
double panelRestY() { return -H() / 2 + 50; }
// Rounded down to whole pixels: H = 768 gives 92, and so a width of 184.
double thumbHeight() { return std::floor(0.12 * H()); }
double thumbWidth() { return 2 * thumbHeight(); }

engine::TweenParams tp(std::vector<engine::TweenProp> props, double time,
                       std::function<void()> done = nullptr) {
    engine::TweenParams p;
    p.props = std::move(props);
    p.time = time;
    p.onComplete = std::move(done);
    return p;
}

}  // namespace

// Null is ignored, so a picture that could not be made can be passed on without a test.
void ImageScene::keep(const DisplayObjectRef& obj) {
    if (obj) objects.push_back(obj);
}

// Runs from both hide and destroy; the second run finds an empty list. Resetting the pointers
// matters as much as removing the objects, since enterFrame, panelToRest and toggleTip take a null
// pointer as the sign to do nothing.
void ImageScene::removeAll() {
    for (auto& o : objects)
        if (o) o->removeSelf();
    objects.clear();
    thumbs.clear();
    picture.reset();
    outgoing.reset();
    panel.reset();
    title.reset();
    details.reset();
    strip.reset();
    highlight.reset();
    backBtn.reset();
    bulb.reset();
    cloudsFront.reset();
}

// ------------------------------------------------------------- building

void ImageScene::create(const engine::SceneEvent& e) {
    speed = 0;
    touchOn = tipShown = false;
    samples_.clear();
    Value opened = e.params.get("data");
    if (!opened.isTable()) {
        llog("opened without an entry");
        opened = Value(Table::make());
    }
    // Comes first so that the band, bar and clouds made below lie over the picture. The strip does
    // not exist yet, so the highlight step is skipped here and made up for at the end of
    // buildStrip.
    updateScene(opened);

    // The bottom band.
    auto band = display::newRect(view.get(), W() / 2, 0.9 * H(), W(), 0.2 * H());
    band->setFillGradient({0.42, 0.87, 1, 1}, {1, 1, 1, 1}, "down");
    keep(band);

    auto sheet = corelib::uiMaker().loadSheet("Assets.news.spritesheet_news",
                                              "Assets/news/spritesheet_news.png");
    // Gives null when the sheet or the frame is missing, and the callers then leave out that
    // decoration.
    auto frame = [&](const std::string& name) -> std::shared_ptr<engine::Image> {
        if (!sheet || !sheet->sheet || !sheet->frameIndex) return nullptr;
        auto row = sheet->frameIndex(name);
        if (!row) {
            llog("no frame " + name);
            return nullptr;
        }
        return display::newImageFromSheet(view.get(), sheet->sheet, *row);
    };
    // The bulb is placed from this value, so it needs a usable default for the case without a bar.
    // A bar that is too wide is squeezed sideways only, which leaves its height and this edge as
    // they were.
    double barTop = 0.8 * H();
    if (auto bar = frame("bar")) {
        bar->x = W() / 2;
        bar->y = 0.8 * H();
        if (bar->width() > W()) bar->xScale = W() / bar->width();
        barTop = 0.8 * H() - bar->height() * bar->yScale / 2;
        keep(bar);
    }
    auto clouds = [&](const std::string& name) {
        auto c = frame(name);
        if (!c) return c;
        c->anchorY = 1;
        c->x = W() / 2;
        c->y = H();
        if (c->width() > H()) c->xScale = c->yScale = W() / c->width();
        keep(c);
        return c;
    };
    clouds("clouds_back");

    // Starts from the opened entry because that one need not be in the list; buildStrip raises it
    // for each listed entry.
    maxID = numericId(entry);

    try {
        std::weak_ptr<bool> alive = alive_;
        backBtn = corelib::commonUI::backButton(
            [this, alive] {
                if (!alive.expired()) goBack();
            },
            true);
    } catch (const std::exception& ex) {
        llog(std::string("no home button: ") + ex.what());
    }
    // The offset is both the strip's resting place and its right stop, so it has to be known
    // before buildStrip runs. A button at x = 50 that is 80 wide gives 140.
    if (backBtn) {
        view->insert(backBtn);
        keep(backBtn);
        buttonOffset = backBtn->x + backBtn->width() + 10;
    } else {
        buttonOffset = 10;
    }

    // The news list, by descending numeric id (the content manager's order
    // is checked once more: neighbours exchanged until none is).
    std::vector<Value> list;
    Value got = app::contentManager().getSortedActivities("news", "img");
    for (size_t i = 1; i <= got.size(); ++i)
        if (got.at(i).isTable()) list.push_back(got.at(i));
    // The comparison is strict, so entries with equal ids are never exchanged; otherwise the loop
    // would not end. Ids 3, 7, 5 become 7, 5, 3 in the first pass, and the second finds nothing to
    // do.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (size_t i = 0; i + 1 < list.size(); ++i)
            if (numericId(list[i]) < numericId(list[i + 1])) {
                std::swap(list[i], list[i + 1]);
                swapped = true;
            }
    }
    otherNews = Value(Table::make());
    for (auto& v : list) otherNews.push(v);
    buildStrip();

    // Made after the strip so that these clouds lie over the thumbnails; the back button is then
    // lifted above them to stay in view.
    cloudsFront = clouds("clouds_front");
    if (backBtn) view->toFront(backBtn.get());

    const std::string bulbPath = app::contentPath() + "/interface/discovery/all/lightbulb.png";
    bulb = display::newImage(view.get(), bulbPath, BaseDir::Resources);
    if (bulb) {
        // The size on the screen is a fifth of the image's own, hence the factor in the two lines
        // below. An image 400 wide shows 80 wide, and its centre at W - 50 leaves 10 px to the
        // right edge.
        bulb->xScale = bulb->yScale = 0.2;
        bulb->x = W() - 10 - bulb->width() * 0.2 / 2;
        bulb->y = barTop - 10 - bulb->height() * 0.2 / 2;
        bulb->name = "lightbulb";
        keep(bulb);
        std::weak_ptr<bool> alive = alive_;
        engine::onTap(bulb, [this, alive](const engine::TapEvent&) {
            if (!alive.expired()) toggleTip();
            return true;
        });
        // The bulb swells and shrinks three times, 2 seconds apart, to draw attention. Timer and
        // tween hold it weakly, so neither keeps a removed bulb alive.
        std::weak_ptr<engine::DisplayObject> weak = bulb;
        bulbTimer_ = engine::performWithDelay(
            2000,
            [weak] {
                auto b = weak.lock();
                if (!b) return;
                engine::tweenTo(
                    b, tp({{"xScale", 0.4}, {"yScale", 0.4}}, 250, [weak] {
                        if (auto b2 = weak.lock())
                            engine::tweenTo(b2, tp({{"xScale", 0.2}, {"yScale", 0.2}}, 250));
                    }));
            },
            3);
    } else {
        llog("no light bulb " + bulbPath);
    }
}

void ImageScene::buildStrip() {
    strip = display::newGroup(view.get());
    strip->name = "newsStrip";
    keep(strip);
    const double tw = thumbWidth(), th = thumbHeight();
    const BaseDir content = app::globals().CONTENT_DIR;
    // Ten pixels larger than a thumbnail each way, which leaves a 5 px frame around it. It stays
    // hidden until updateScene finds the shown entry among the thumbnails.
    highlight = display::newRect(strip.get(), 0, 0, tw + 10, th + 10);
    std::static_pointer_cast<engine::Rect>(highlight)->setFillColor(engine::rgb255(239, 155, 0));
    highlight->isVisible = false;
    std::weak_ptr<bool> alive = alive_;
    for (size_t i = 1; i <= otherNews.size(); ++i) {
        Value e = otherNews.at(i);
        maxID = std::max(maxID, numericId(e));
        const std::string fullid = text(e.get("fullid"));
        DisplayObjectRef thumb;
        // The id becomes part of a file path, so one that fails the name test is never looked up
        // or downloaded and gets a caption instead. Otherwise the app's own resources are tried
        // before the content folder, and a download comes last.
        if (corelib::commonUI::isSafeName(fullid)) {
            const std::string path = "thumb/" + fullid + ".png";
            for (BaseDir base : {BaseDir::Resources, content}) {
                if (thumb || !engine::files::exists(path, base)) continue;
                thumb = display::newImageRect(nullptr, path, base, tw, th);
            }
            if (!thumb) thumb = corelib::commonUI::downloadThumb(fullid, tw, th);
        }
        // That thumbnail is already on its way for an earlier visit: its
        // caption stands in until the next one.
        if (!thumb) thumb = corelib::commonUI::captionPlaceholder(fullid, tw, th);
        strip->insert(thumb);
        // Thumbnails are placed by their centres, with the first one's left edge at 0 in the
        // strip. At a width of 184 the centres are 92, 286 and 480, the spacing that stripWidth
        // counts on.
        thumb->x = double(i - 1) * (tw + 10) + tw / 2;
        thumb->y = 0;
        thumb->name = "thumb." + fullid;
        thumbs.emplace_back(fullid, thumb);
        // The shown entry's thumbnail takes its touches and does nothing.
        engine::onTouch(thumb, [this, alive, fullid](const engine::TouchEvent&) {
            // True keeps the touch from the strip, so the strip cannot be dragged by the shown
            // entry's thumbnail; false lets the touch go on to onStripTouch.
            return !alive.expired() && text(entry.get("fullid")) == fullid;
        });
    }
    strip->x = buttonOffset;
    strip->y = 0.9 * H();
    engine::onTouch(strip, [this, alive](const engine::TouchEvent& e) {
        if (alive.expired()) return false;
        onStripTouch(e);
        return true;
    });
    // Highlight the opened entry.
    updateScene(Value());
}

double ImageScene::stripWidth() const {
    size_t n = thumbs.size();
    // Without the test for zero, n - 1 would wrap round to a huge unsigned number. Five thumbnails
    // of 184 give 920 + 40 = 960.
    return n == 0 ? 0 : double(n) * thumbWidth() + double(n - 1) * 10;
}

double ImageScene::leftStop() const {
    // A strip no wider than the screen goes no further left than where it
    // shows whole: it stays at rest unless its right end would pass the edge.
    const double w = stripWidth();
    // With W = 1024 and an offset of 100, a strip 500 wide stops at 100, and one 960 wide at 64,
    // where its right end meets the edge.
    if (w <= W()) return std::min(buttonOffset, W() - w);
    // A strip 2000 wide stops at -1076 with the same numbers, so its right end is at 924, which is
    // 100 from the edge.
    return W() - buttonOffset - w;
}

// ------------------------------------------------------------- entries

void ImageScene::updateScene(const Value& shown) {
    // A value that is not a table leaves picture and texts alone and only places the highlight;
    // buildStrip uses that.
    if (shown.isTable()) {
        entry = shown;
        double ew = entry.get("width").asNumber(1936), eh = entry.get("height").asNumber(1080);
        // Written as a negated comparison so that NaN is caught along with zero and negative
        // sizes, which would spoil the divisions below.
        if (!(ew > 0) || !(eh > 0)) ew = 1936, eh = 1080;
        // The picture fills the screen's width and at least the upper 0.8 of its height, keeping
        // its proportions. At 1024 x 768 the default size gives a height of 571, below the needed
        // 614.4, so it grows to about 1101 x 614 and overhangs at the sides.
        double w = W(), h = w * eh / ew;
        if (h < 0.8 * H()) {
            h = 0.8 * H();
            w = h * ew / eh;
        }
        // The direction of the change: -1 when the old picture was pulled left, 1 when right, 0
        // when it is within 50 px of the middle. The new one enters from the opposite side, or
        // fades in on the spot for 0, as after a tap on the strip.
        double d = 0;
        if (picture) {
            outgoing = picture;
            if (outgoing->x < W() / 2 - 50) d = -1;
            if (outgoing->x > W() / 2 + 50) d = 1;
            // After a swipe gotoID has already set this picture moving; two tweens would both
            // write its x and alpha.
            engine::runtime().tweens().cancel(outgoing.get());
            std::weak_ptr<engine::DisplayObject> weak = outgoing;
            std::weak_ptr<bool> alive = alive_;
            engine::tweenTo(
                outgoing, tp({{"x", W() / 2 + d * W()}, {"alpha", 0}}, 500, [this, weak, alive] {
                    // The picture is removed even when the scene object is gone, but members are
                    // touched only while it lives. Another change may have begun meanwhile, so
                    // outgoing is reset only if it still names this picture.
                    auto o = weak.lock();
                    if (!o) return;
                    o->removeSelf();
                    if (alive.expired()) return;
                    objects.erase(std::remove(objects.begin(), objects.end(), o), objects.end());
                    if (outgoing == o) outgoing.reset();
                }));
        }
        picture = getBackground(entry, w, h);
        view->insert(picture);
        // At the back the new picture also lies behind the outgoing one, which fades away over it.
        view->toBack(picture.get());
        keep(picture);
        picture->x = W() / 2 - d * W();
        picture->y = 0.4 * H();
        picture->alpha = 0;
        picture->name = "newsPicture";
        engine::tweenTo(picture, tp({{"x", W() / 2}, {"alpha", 1}}, 500));
        // The listener gets the entry this picture stands for, because the member changes as soon
        // as the next one is shown.
        addSlideControl(picture, entry);

        // Built once and refilled for later entries. The texts belong to the view and not to the
        // panel group, so they stay put while the panel slides: the title sits in the strip of
        // panel left showing, and the details must be hidden unless the panel is down.
        if (!panel) {
            panel = display::newGroup(view.get());
            panel->name = "newsPanel";
            auto r = display::newRoundedRect(panel.get(), 0, 0, panelWidth(), H(), 10);
            r->setFillColor(engine::rgb255(100, 100, 100, 150));
            panel->x = W() - 10 - panelWidth() / 2;
            keep(panel);
            engine::TextOptions o;
            o.font = app::globals().fawnFont;
            o.fontSize = 22;
            o.width = panelWidth();
            o.align = engine::TextAlign::Center;
            title = display::newText(view.get(), o, panel->x, 25);
            title->setFillColor({1, 1, 1, 1});
            title->name = "newsTitle";
            details = display::newText(view.get(), o, panel->x, 60);
            details->anchorY = 0;
            details->setFillColor({1, 1, 1, 1});
            details->name = "newsDetails";
            keep(title);
            keep(details);
        }
        title->setText(app::Translations::upper(localText(entry, "text")));
        details->setText(app::Translations::upper(localText(entry, "details")));
        panelToRest();
    }

    // The highlight goes behind the shown entry's thumbnail.
    if (!highlight || !strip) return;
    const std::string fullid = text(entry.get("fullid"));
    for (auto& [id, thumb] : thumbs) {
        if (id != fullid) continue;
        highlight->isVisible = true;
        highlight->x = thumb->x;
        highlight->y = thumb->y;
        // The order counts: the highlight rises above the neighbouring thumbnails, then the shown
        // thumbnail above the highlight. Reversed, the highlight would cover the picture it
        // frames.
        strip->toFront(highlight.get());
        strip->toFront(thumb.get());
        if (cloudsFront) view->toFront(cloudsFront.get());
        if (backBtn) view->toFront(backBtn.get());
        break;
    }
}

DisplayObjectRef ImageScene::getBackground(const Value& e, double w, double h) {
    const BaseDir content = app::globals().CONTENT_DIR;
    const std::string fullid = text(e.get("fullid"));
    const std::string path = app::contentPath() + "/" + text(e.get("path")) + "/full.jpg";
    // The path contains text from the entry, hence the test before the file is looked up. A file
    // that exists but yields no image falls through to the next source.
    if (corelib::commonUI::isSafeRelativePath(path) && engine::files::exists(path, content))
        if (auto img = display::newImageRect(nullptr, path, content, w, h)) return img;
    const std::string kept = "images/" + fullid + ".jpg";
    if (corelib::commonUI::isSafeName(fullid) && engine::files::exists(kept, content))
        if (auto img = display::newImageRect(nullptr, kept, content, w, h)) return img;
    std::string caption = localText(e, "text");
    caption = app::Translations::upper(caption.empty() ? "no text" : caption);
    Value o(Table::make());
    // Name, folder and extension together spell the same path as the kept copy looked for above;
    // they have to change together.
    o.set("name", fullid);
    o.set("dir", "images");
    o.set("extension", "jpg");
    o.set("width", w);
    o.set("height", h);
    o.set("text", caption);
    if (auto pic = corelib::commonUI::downloadImage(o)) return pic;
    // Its download already runs (an earlier visit): the caption stands in.
    return corelib::commonUI::captionPlaceholder(caption, w, h);
}

Value ImageScene::neighbour(double from, bool up) const {
    // Looks through the whole list, so neither its order nor the presence of `from` in it matters.
    // With ids 9, 7 and 4, going up from 7 gives 9 and down gives 4; up from 9 gives nil.
    Value best;
    double bestId = 0;
    for (size_t i = 1; i <= otherNews.size(); ++i) {
        Value e = otherNews.at(i);
        double id = numericId(e);
        bool wanted = up ? id > from : id < from;
        if (!wanted) continue;
        if (best.isNil() || (up ? id < bestId : id > bestId)) {
            best = e;
            bestId = id;
        }
    }
    return best;
}

void ImageScene::addSlideControl(const DisplayObjectRef& pic, const Value& shownEntry) {
    struct Drag {
        double startX = 0, fingerX = 0;
        bool active = false, switched = false;
    };
    // Shared, so that the state lasts from one touch event to the next; each picture has its own.
    auto st = std::make_shared<Drag>();
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<engine::DisplayObject> weak = pic;
    engine::onTouch(pic, [this, alive, weak, st, shownEntry](const engine::TouchEvent& e) {
        auto p = weak.lock();
        if (alive.expired() || !p) return false;
        const bool end =
            e.phase == engine::TouchPhase::Ended || e.phase == engine::TouchPhase::Cancelled;
        if (e.phase == engine::TouchPhase::Began) {
            *st = Drag{p->x, e.x, true, false};
            // With the focus set, the later phases arrive here even when the finger leaves the
            // picture.
            engine::setFocus(p, e.id);
            return true;
        }
        if (!st->active) return false;
        if (end) {
            st->active = false;
            engine::setFocus(nullptr, e.id);
            // Springs back to where the drag began, unless the entry was switched: then the
            // picture is already on its way out.
            if (!st->switched) engine::tweenTo(p, tp({{"x", st->startX}}, 200));
            return true;
        }
        // Further moves are swallowed, so the finger neither disturbs the departing picture nor
        // triggers a second switch.
        if (st->switched) return true;
        const double dx = e.x - st->fingerX;
        const double id = numericId(shownEntry);
        // Left leads to lower ids and right to higher ones. The picture does not follow the finger
        // left from id 1 or right from the largest id.
        if ((dx < 0 && id == 1) || (dx > 0 && id == maxID)) return false;
        p->x = st->startX + dx;
        if (dx > limit || dx < -limit) {
            Value target = neighbour(id, dx > 0);
            // Without a neighbour the picture goes on following the finger and springs back on
            // release.
            if (target.isTable()) {
                st->switched = true;
                gotoID(p, target);
            }
        }
        return true;
    });
}

void ImageScene::gotoID(const DisplayObjectRef& pic, const Value& target) {
    // The side is read from where the finger left the picture: with W = 1024 it leaves to 1536 or
    // to -512. updateScene works out the same goal, so taking over the tween does not change the
    // direction.
    const double to = pic->x >= W() / 2 ? 3 * W() / 2 : -W() / 2;
    engine::tweenTo(pic, tp({{"x", to}, {"alpha", 0}}, 500));
    startEntry(text(target.get("fullid")));
    panelToRest();
}

void ImageScene::startEntry(const std::string& fullid) {
    std::weak_ptr<bool> alive = alive_;
    app::contentManager().startContent(fullid, [this, alive](const Value& e) {
        if (!alive.expired()) updateScene(e);
    });
}

// ------------------------------------------------------------- panel

void ImageScene::panelToRest() {
    if (!panel) return;
    // A slide still under way would go on moving the panel after it has been put back.
    engine::runtime().tweens().cancel(panel.get());
    panel->y = panelRestY();
    if (details) details->isVisible = false;
    tipShown = false;
}

void ImageScene::toggleTip() {
    if (!panel) return;
    engine::runtime().tweens().cancel(panel.get());
    std::weak_ptr<bool> alive = alive_;
    // The flag changes only when a slide has finished, so a tap during the slide starts it again
    // in the same direction instead of turning it round.
    if (!tipShown) {
        engine::tweenTo(panel, tp({{"y", H() / 2}}, 500, [this, alive] {
                            if (alive.expired() || !details) return;
                            details->setText(app::Translations::upper(localText(entry, "details")));
                            details->isVisible = true;
                            tipShown = true;
                        }));
    } else {
        engine::tweenTo(panel, tp({{"y", panelRestY()}}, 500, [this, alive] {
                            if (alive.expired()) return;
                            if (details) details->isVisible = false;
                            tipShown = false;
                        }));
    }
}

// ------------------------------------------------------------- strip

void ImageScene::onStripTouch(const engine::TouchEvent& e) {
    const double now = engine::runtime().now();
    if (e.phase == engine::TouchPhase::Began) {
        prevX_ = e.x;
        lastTime_ = now;
        samples_.clear();
        speed = 0;
        touchOn = false;
        engine::setFocus(strip, e.id);
        return;
    }
    // touchOn is still false only if no move came between touch and release; a single move,
    // however small, makes the touch a drag.
    const bool wasDragged = touchOn;
    touchOn = true;
    const double dx = e.x - prevX_, dt = now - lastTime_;
    lastTime_ = now;
    prevX_ = e.x;
    const double old = strip->x;
    // The left stop is applied last and therefore wins. The sample below stores the move really
    // made, so pulling against a stop adds nothing to the fling.
    double x = std::min(old + dx, buttonOffset);
    x = std::max(x, leftStop());
    strip->x = x;
    samples_.emplace_back(x - old, dt);
    if (e.phase == engine::TouchPhase::Moved) return;

    touchOn = false;
    engine::setFocus(nullptr, e.id);
    double moved = 0, time = 0;
    for (auto& [m, t] : samples_) {
        moved += m;
        time += t;
    }
    // The mean speed over the whole touch: 120 px in 300 ms give 0.4 px per ms. A touch with no
    // measurable time gives no fling.
    speed = time > 0 ? moved / time : 0;
    if (wasDragged || e.phase != engine::TouchPhase::Ended) return;
    // A touch that ends on a thumbnail without dragging opens that entry.
    for (auto& [fullid, thumb] : thumbs) {
        auto b = thumb->contentBounds();
        if (e.x < b.xMin || e.x > b.xMax || e.y < b.yMin || e.y > b.yMax) continue;
        if (fullid != text(entry.get("fullid"))) startEntry(fullid);
        break;
    }
}

void ImageScene::enterFrame() {
    if (!strip) return;
    const double now = engine::runtime().now();
    if (std::abs(speed) > 0.01) {
        // lastTime_ is shared with onStripTouch, so the first step of a fling counts from the
        // moment of release.
        double x = strip->x + speed * (now - lastTime_);
        // Past its rest position the strip keeps a fifth of the overshoot and turns back. An
        // overshoot of 50 px becomes 10, with a speed of -0.2. The left stop below has no such
        // bounce.
        if (x >= buttonOffset) {
            x = buttonOffset + (x - buttonOffset) / 5;
            speed = -(x - buttonOffset) / 50;
        }
        if (x < leftStop()) {
            x = leftStop();
            speed = 0;
        }
        strip->x = x;
        lastTime_ = now;
        // The braking is per frame, not per millisecond: from 0.4 a fling that meets no stop takes
        // 60 frames to fall below 0.01.
        speed *= 0.94;
    } else {
        speed = 0;
    }
}

// ------------------------------------------------------------- lifecycle

void ImageScene::goBack() {
    Value p(Table::make());
    p.set("activity", "none");
    app::tools::fadeToHome(objects, p);
}

void ImageScene::show(const engine::SceneEvent& e) {
    if (!e.isDid()) return;
    std::weak_ptr<bool> alive = alive_;
    // The listener id doubles as a flag, with 0 for none, so a repeated show does not add a second
    // listener.
    if (!frameListener_)
        frameListener_ = engine::runtime().addEnterFrameListener([this, alive](const auto&) {
            if (!alive.expired()) enterFrame();
        });
    tipShown = false;
}

void ImageScene::hide(const engine::SceneEvent& e) {
    if (e.isWill()) {
        // Whatever works on the display objects is stopped before they go. The bulb's tween in
        // particular has to be cancelled here, because removeAll resets the pointer it is found
        // by.
        if (frameListener_) engine::runtime().removeListener(frameListener_);
        frameListener_ = 0;
        if (bulbTimer_) bulbTimer_->cancel();
        bulbTimer_.reset();
        if (bulb) engine::runtime().tweens().cancel(bulb.get());
        removeAll();
        return;
    }
    // Every visit builds the viewer anew.
    engine::composer().removeScene(kName);
}

void ImageScene::destroy(const engine::SceneEvent&) {
    // Repeats the teardown for a scene that is destroyed without having been hidden; after a hide
    // the tests find nothing left to stop.
    if (frameListener_) engine::runtime().removeListener(frameListener_);
    frameListener_ = 0;
    if (bulbTimer_) bulbTimer_->cancel();
    removeAll();
}

}  // namespace scenes::image

// The name has to equal kName, which hide uses to remove the scene.
KIDSAPP_SCENE("scenes.image.image", scenes::image::ImageScene);
