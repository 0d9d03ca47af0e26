/*
 * Lays a story page out on the screen: the picture above, and below it a band with the framed text
 * and the corner buttons. initialize comes first, after the entry's folder is stored in
 * story_constant, since displayPage uses the colours, icons and actions it keeps. displayPage lets
 * the main display build the picture, then adds the band to the page's uiLayer and shows the first
 * text chunk. Each later setTextContent shows the next chunk and fits its size to the band.
 */
#include "scenes/bookreader/story_display.h"

#include <algorithm>
#include <cmath>

#include "app/constants.h"
#include "engine/log.h"
#include "engine/widgets.h"

namespace scenes::bookreader {

namespace display = engine::display;

namespace {

void say(const std::string& line) { engine::log(StoryDisplay::kTag + line); }

engine::Color colour(const Rgba& c) { return {c.r, c.g, c.b, c.a}; }

constexpr double kZoneWidth = 1024, kZoneHeight = 501;
constexpr double kWidestLayer = 1177;
constexpr double kTextSize = 35, kNoShrinkSize = 45;

}  // namespace

// Fills the width, but an enlarged page may take at most 75% of the height, so that the band keeps
// its room. On 1280 x 720 the ratio would be 1.25 and the page 626 high; over 540, it drops to 540
// / 501 = 1.078. A page that is not enlarged is left alone.
double StoryDisplay::pageRatio(double screenW, double screenH) {
    double ratio = screenW / kZoneWidth;
    if (ratio > 1 && kZoneHeight * ratio > 0.75 * screenH)
        ratio = std::max(1.0, 0.75 * screenH / kZoneHeight);
    return ratio;
}

void StoryDisplay::initialize(const MainInfo& mainInfo, Actions actions) {
    StoryConstant& c = story_constant();
    iconFolder_ = c.storyFolder + "/Icon/";
    // A colour the description lacks keeps its present value; the icons below are overwritten even
    // with nothing.
    if (mainInfo.backgroundColor) backgroundColor_ = *mainInfo.backgroundColor;
    if (mainInfo.textFrameColor) textFrameColor_ = *mainInfo.textFrameColor;
    if (mainInfo.textColor) textColor_ = *mainInfo.textColor;
    topLeftIcon_ = mainInfo.topLeftIcon;
    topRightIcon_ = mainInfo.topRightIcon;
    downLeftIcon_ = mainInfo.downLeftIcon;
    downRightIcon_ = mainInfo.downRightIcon;
    dir_ = c.storyDir;
    actions_ = std::move(actions);
    mainDisplay().initialize(c, c.storyFolder, mainInfo.number, c.storyDir);
}

void StoryDisplay::displayPage(const PageRecord& data, int page,
                               const std::shared_ptr<PageGroup>& g) {
    if (!g) return;
    const StoryConstant& c = story_constant();
    const double W = display::contentWidth(), H = display::contentHeight();
    const double ratio = pageRatio(W, H);
    // The height left under the picture: 720 - 540 = 180 in the example of pageRatio.
    const double band = H - kZoneHeight * ratio;
    g->zoneWidth = kZoneWidth;
    g->zoneHeight = kZoneHeight;
    mainDisplay().displayGroup(data, g, DisplayMode::Story, StoryPageInfo{page, ratio});
    g->group->name = "story.page" + std::to_string(page);
    g->ratio = ratio;
    g->textHeight = band;
    engine::Group* ui = g->uiLayer.get();

    // Above 0 when the height limit made the page narrower than the screen: at 1280 x 720 the page
    // is 1104 wide, leaving 88 on each side.
    const double m = (W - kZoneWidth * ratio) / 2;
    if (m > 0) {
        for (double x : {m / 2, W - m / 2}) {
            // In the band's colour: the page stands framed, with no white beside it.
            auto r = display::newRect(ui, x, H / 2, m, H);
            r->setFillColor(colour(backgroundColor_));
            r->setStrokeColor({0, 0, 0, 0});
            r->name = "story.margin";
        }
    }

    const double cx = W / 2, cy = H - band / 2;
    // As wide as the widest layer, or the screen when it is wider: the picture
    // shows beside the band nowhere.
    auto back = display::newRect(ui, cx, cy, std::max(kWidestLayer, W), band);
    back->setFillColor(colour(backgroundColor_));
    back->name = "story.band";
    const double frameW = W - 2 * c.buttonWidth - 2 * c.buttonMarge - 2 * c.frameMarge;
    const double frameH = band - 2 * c.frameMarge;
    auto frame = display::newRoundedRect(ui, cx, cy, frameW, frameH, c.frameRadius);
    frame->setFillColor(colour(textFrameColor_));
    // Drawn over the coloured frame and smaller by frameWidth on each side, so only a border of
    // the frame stays visible.
    auto inner = display::newRoundedRect(ui, cx, cy, frameW - 2 * c.frameWidth,
                                         frameH - 2 * c.frameWidth, c.frameRadius);
    inner->setFillColor({1, 1, 1, 1});
    engine::TextOptions o;
    o.font = app::globals().fawnFont;
    o.fontSize = kTextSize;
    o.width = W - 2 * c.frameMarge - 2 * c.xTextMarge;
    o.align = engine::TextAlign::Center;
    g->text = display::newText(ui, o, cx, cy);
    g->text->setFillColor(colour(textColor_));
    g->text->name = "story.text";
    g->chunks = data.textContent;
    // setTextContent shows the chunk named here and then moves on, so the text object, chunks,
    // counter and textHeight must all be set before the call.
    g->nextChunk = 1;
    setTextContent(*g);

    const double top = H - band + c.buttonMarge + c.buttonHeight / 2;
    const double bottom = H - c.buttonMarge - c.buttonHeight / 2;
    const double left = c.buttonMarge + c.buttonWidth / 2;
    const double right = W - c.buttonMarge - c.buttonWidth / 2;
    addButton(*g, topLeftIcon_, "story.topLeftIcon", left, top, actions_.goToHome,
              KitPicture{"Assets/common/home_button.png"});
    addButton(*g, topRightIcon_, "story.topRightIcon", right, top, actions_.swipeToNextPage,
              KitPicture{"Assets/common/back.png", true});
    // No kit picture is given, so without a picture of its own this corner stays empty.
    addButton(*g, downLeftIcon_, "story.downLeftIcon", left, bottom,
              [] { engine::log("Nothing happened"); });
    addButton(*g, downRightIcon_, "story.downRightIcon", right, bottom,
              actions_.swipeToPreviousPage, KitPicture{"Assets/common/back.png"});

    // The band and the buttons in screen units wherever the page stands: the page
    // itself is shifted by its margin to the centre.
    ui->xScale = ui->yScale = 1 / ratio;
    // The offset counts in the page's own units, which are scaled by the ratio; hence the
    // division.
    ui->x = -pageLeft(W, H) / ratio;
}

void StoryDisplay::addButton(PageGroup& g, const std::optional<std::string>& icon,
                             const std::string& id, double x, double y,
                             std::function<void()> onRelease, std::optional<KitPicture> kit) {
    const StoryConstant& c = story_constant();
    engine::widget::ButtonOptions o;
    o.id = id;
    o.x = x;
    o.y = y;
    o.width = c.buttonWidth;
    o.height = c.buttonHeight;
    o.baseDir = dir_;
    std::optional<std::string> picture;
    bool kitPicture = false;
    // A refused name gives no picture and is then handled like a missing file.
    if (icon) picture = mediaPath(c.storyFolder, "Icon/", *icon, true, kTag);
    if (picture && engine::files::exists(*picture, dir_)) {
        o.defaultFile = *picture;
        auto light = mediaPath(c.storyFolder, "Icon/", lightIconName(*icon), true, kTag);
        // The pressed picture is optional: without it the button still works with the normal one.
        if (light && engine::files::exists(*light, dir_)) o.overFile = *light;
    } else {
        if (!kit) {
            if (icon) say("no picture for the button " + id + ": " + *icon);
            return;
        }
        say("no picture for the button " + id + ": " + icon.value_or("none named") +
            "; the kit's is drawn");
        o.defaultFile = kit->file;
        // Has to change together with the file: the kit's pictures come with the app, not from the
        // entry's folder.
        o.baseDir = engine::BaseDir::Resources;
        kitPicture = true;
    }
    o.onRelease = [onRelease](const engine::widget::ButtonEvent&) {
        // The action may be empty, and calling an empty std::function throws.
        if (onRelease) onRelease();
    };
    auto b = engine::widget::newButton(g.uiLayer.get(), o);
    // Only the kit's arrow is turned round; a picture from the entry is drawn as it is.
    if (b && kitPicture && kit->mirrored) b->xScale = -1;
}

void StoryDisplay::showButtons(PageGroup& g, bool shown) {
    if (!g.uiLayer) return;
    for (const auto& c : g.uiLayer->children()) {
        const std::string& n = c->name;
        // Picks the buttons by the ids given in displayPage; "story.band", "story.margin" and
        // "story.text" do not end in "Icon" and stay as they are.
        if (n.rfind("story.", 0) == 0 && n.size() > 4 && n.compare(n.size() - 4, 4, "Icon") == 0)
            c->isVisible = shown;
    }
}

// Grows the text by whole sizes while it is less high than half the band, then
// shrinks it while it is higher than 80% of the band (below size 45 only).
// Each walk ends at its bound or once a step no longer changes the height, so
// an empty chunk ends at once; heights grow with the size, so the walks are
// searched by halves and land where whole steps would.
void StoryDisplay::fitText(engine::Text& t, double band) {
    // Measuring changes the text: it keeps the last size tried. Each way out must therefore end on
    // the size that is wanted, which is why the searches finish with one more call.
    auto heightAt = [&t](double size) {
        t.setSize(size);
        return t.measuredHeight();
    };
    // The size left by the previous chunk, not kTextSize: it carries over within a page.
    const double start = t.size();
    const double h = t.measuredHeight();
    // With a band of 180, a text under 90 high grows, one over 144 shrinks and one between keeps
    // its size.
    if (h < band / 2 && start < kMaxTextSize) {
        const double h1 = heightAt(start + 1);
        if (h1 == h || h1 >= band / 2) return;     // a step that changes nothing, or enough
        double lo = start + 1, hi = kMaxTextSize;  // too small at lo; the answer is in (lo, hi]
        if (heightAt(hi) < band / 2) return;
        // lo stays too small and hi high enough. With lo 36 and hi 40, if 38 is enough hi becomes
        // 38; if 37 is not, lo becomes 37 and the search ends with 38, the smallest size that
        // does.
        while (hi - lo > 1) {
            const double mid = std::floor((lo + hi) / 2);
            (heightAt(mid) < band / 2 ? lo : hi) = mid;
        }
        heightAt(hi);
        return;
    }
    if (h > 0.8 * band && start < kNoShrinkSize && start > kMinTextSize) {
        const double h1 = heightAt(start - 1);
        if (h1 == h || h1 <= 0.8 * band) return;
        double lo = kMinTextSize, hi = start - 1;  // too high at hi; the answer is in [lo, hi)
        // Even the smallest size is too high: the text stays at it.
        if (heightAt(lo) > 0.8 * band) return;
        // The mirror of the search above: it ends with lo, the largest size that fits.
        while (hi - lo > 1) {
            const double mid = std::floor((lo + hi) / 2);
            (heightAt(mid) > 0.8 * band ? hi : lo) = mid;
        }
        heightAt(lo);
    }
}

void StoryDisplay::setTextContent(PageGroup& g) {
    if (!g.chunks || !g.text) return;
    // Chunks count from 1. After the last of three the counter is 4, so a further call only logs
    // and leaves the last text on show.
    if (g.nextChunk < 1 || g.nextChunk > g.chunks->size()) {
        say("no text chunk " + std::to_string(g.nextChunk) + " on page " + std::to_string(g.page));
        return;
    }
    engine::Text& t = *g.text;
    t.setText((*g.chunks)[g.nextChunk - 1]);
    // Measures the text as it is now, so the new chunk must be set first.
    fitText(t, g.textHeight);
    ++g.nextChunk;
}

void StoryDisplay::launchAnimation(PageGroup& g, int animIndex) {
    mainDisplay().launchAnimation(g, animIndex);
}

void StoryDisplay::removeAnimation(PageGroup& g, int animIndex) {
    mainDisplay().removeAnimation(g, animIndex);
}

}  // namespace scenes::bookreader
