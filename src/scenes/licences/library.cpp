/*
 * Lays the words out as cards on pages placed side by side in one wide group, and turns a page by
 * sliding that group sideways. Creating the scene fetches the words, builds the pages and then
 * adds the header. Arrows and swipes both end in gotoPage, which checks the range and starts the
 * slide. A finger moves the same book position as the slide does, so a new press or page turn
 * first cancels the slide under way. Once hidden, the scene removes itself, so that the next visit
 * builds the book again.
 */
#include "scenes/licences/library.h"

#include <cmath>

#include "app/constants.h"
#include "app/core/WordManager.h"
#include "app/tools/vodui.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "scenes/licences/wordScreens.h"

namespace scenes::words {

using engine::Table;
using engine::TouchPhase;
namespace display = engine::display;

namespace {

const engine::Logger llog("LIBRARY");
constexpr int kPerPage = 10;
// Sideways travel past which a drag turns the page without waiting for the release.
constexpr double kSwipe = 100;
constexpr double kArrowW = 53, kArrowH = 48;

}  // namespace

void Library::create(const engine::SceneEvent&) {
    touching_ = false;
    slide_.reset();
    words = app::wordManager().getWords(39);
    drawScene();
    header = app::vodui::addHeader(view.get(), "library");
}

void Library::show(const engine::SceneEvent& e) {
    // The header pointed the back key at this very screen: here it does nothing.
    if (e.isDid()) app::globals().backButtonCallback = nullptr;
}

void Library::hide(const engine::SceneEvent& e) {
    if (e.isDid()) engine::composer().removeScene(kName);
}

void Library::destroy(const engine::SceneEvent&) {
    // The slide works on the book, so it is stopped before the book is let go.
    if (slide_) slide_->cancel();
    cards.clear();
    pages.clear();
    leftArrows.clear();
    rightArrows.clear();
    book.reset();
    header.reset();
}

// Page p stands p - 1 screen widths into the book: page 3 is at 2 x W, and gotoPage(3) shows it by
// moving the book to -2 x W. The left arrow is added here; the right one waits until drawScene
// knows that another page follows.
std::shared_ptr<engine::Group> Library::newPage(int p) {
    const double W = display::contentWidth(), H = display::contentHeight();
    auto page = display::newGroup(book.get());
    page->name = "library.page" + std::to_string(p);
    page->x = (p - 1) * W;
    // Swipes take the whole page, pictures or not.
    auto backing = display::newRect(page.get(), W / 2, H / 2, W, H);
    backing->alpha = 0;
    backing->isHitTestable = true;
    const std::string folder = seriesFolder();
    if (auto bg = picture(page.get(), folder + "library_bg_page" + std::to_string(p) + ".png", 1024,
                          768, llog)) {
        // Scaled by the width alone, which keeps the picture's proportions; being centred, it
        // shares any surplus or lack of height between top and bottom.
        bg->xScale = bg->yScale = W / 1024;
        bg->x = W / 2;
        bg->y = H / 2;
    }
    if (auto corner =
            picture(page.get(), folder + "library_front_page" + std::to_string(p) + ".png", 245,
                    311, llog)) {
        corner->x = 5 + 245.0 / 2;
        corner->y = H - 5 - 311.0 / 2;
    }
    if (p > 1) leftArrows.push_back(arrow(page.get(), p, false));
    pages.push_back(page);
    return page;
}

engine::DisplayObjectRef Library::arrow(engine::Group* page, int p, bool right) {
    const double W = display::contentWidth(), H = display::contentHeight();
    auto a = picture(
        page,
        seriesFolder() + "picto_bibliotheque_flechejaune_" + (right ? "right" : "left") + ".png",
        kArrowW, kArrowH, llog);
    // Without its picture the arrow becomes a nearly invisible box of the same size, so that there
    // is still something to tap.
    if (!a) {
        auto box = display::newRect(page, 0, 0, kArrowW, kArrowH);
        box->alpha = 0.01;
        a = box;
    }
    a->x = right ? W - 10 - kArrowW / 2 : 10 + kArrowW / 2;
    a->y = H / 2;
    a->name = std::string("library.arrow") + (right ? "Right" : "Left") + std::to_string(p);
    engine::onTap(a, [this, p, right](const engine::TapEvent&) {
        gotoPage(right ? p + 1 : p - 1);
        return true;
    });
    return a;
}

void Library::drawScene() {
    currentPage = 1;
    nbPages = 0;
    cards.clear();
    pages.clear();
    leftArrows.clear();
    rightArrows.clear();
    book = display::newGroup(view.get());
    book->name = "library.book";
    std::shared_ptr<engine::Group> page;
    int counter = 0;
    for (size_t i = 1; i <= words.size(); ++i) {
        Value word = words.at(i);
        // Runs from 1 to 10 and round again: after 10, 10 % 10 + 1 gives 1, which opens the next
        // page.
        counter = counter % kPerPage + 1;
        if (counter == 1) {
            if (page) rightArrows.push_back(arrow(page.get(), nbPages, true));
            ++nbPages;
            page = newPage(nbPages);
        }
        const std::string name = word["name"].asString();
        const bool faved = !name.empty() && app::wordManager().isFaved(name);
        Card c;
        c.group = wordCard(page.get(), word, 1, faved, llog);
        c.word = word;
        c.page = nbPages;
        // The 7th card of a page gets row 1 and column 1, and so stands at x 490, y 530.
        const int row = (counter - 1) / 5, col = (counter - 1) % 5;
        c.group->x = 350 + 140 * col;
        c.group->y = 350 + 180 * row;
        cards.push_back(c);
        // The tap keeps an index, since a reference into cards would dangle once the vector grows.
        const size_t index = cards.size() - 1;
        engine::onTap(c.group, [this, index](const engine::TapEvent&) {
            if (index < cards.size()) openCard(cards[index]);
            return true;
        });
    }
    // The book rests with page 1 on the screen.
    book->x = 0;
    engine::onTouch(book, [this](const engine::TouchEvent& e) { return onBookTouch(e); });
}

void Library::gotoPage(int p) {
    // With no words nbPages is 0, and every request is turned down here.
    if (p < 1 || p > nbPages) return;
    currentPage = p;
    if (slide_) slide_->cancel();
    engine::TweenParams t;
    t.props = {{"x", -(p - 1) * double(display::contentWidth())}};
    t.time = 500;
    slide_ = engine::tweenTo(book, t);
}

bool Library::onBookTouch(const engine::TouchEvent& e) {
    if (e.phase == TouchPhase::Began) {
        touching_ = true;
        startX_ = e.x;
        if (slide_) slide_->cancel();
        bookStartX_ = book->x;
        engine::setFocus(book, e.id);
        return true;
    }
    if (!touching_) return false;
    double offset = e.x - startX_;
    // At either end of the book an outward drag counts as 0, so the book neither follows it nor
    // turns.
    if (currentPage == 1 && offset > 0) offset = 0;
    if (currentPage == nbPages && offset < 0) offset = 0;
    if (std::abs(offset) > kSwipe) {
        // The page turns while the finger is still down; with touching_ cleared, the rest of this
        // touch does nothing until a new press.
        touching_ = false;
        engine::setFocus(nullptr, e.id);
        if (offset > 0)
            previousPage();
        else
            nextPage();
        return true;
    }
    if (e.phase == TouchPhase::Moved) {
        book->x = bookStartX_ + offset;
        return true;
    }
    touching_ = false;
    engine::setFocus(nullptr, e.id);
    // Short of the threshold, the book slides back to the page it was on.
    gotoPage(currentPage);
    return true;
}

void Library::openCard(const Card& c) {
    // Drawn last within its page, the card grows over its neighbours rather than under them.
    if (auto* page = c.group->parent()) page->toFront(c.group.get());
    engine::TweenParams t;
    t.props = {{"xScale", 3},
               {"yScale", 3},
               {"x", display::contentWidth() / 2.0},
               {"y", display::contentHeight() / 2.0}};
    t.time = 200;
    engine::tweenTo(c.group, t);
    Value params(Table::make());
    params.set("data", c.word);
    llog("open " + c.word["name"].asString());
    go("scenes.licences.zoom", 1000, params);
}

KIDSAPP_SCENE(Library::kName, Library);

}  // namespace scenes::words
