/*
 * Shows one word's picture and text above a sliding strip of cards, six to a page. create loads
 * the words; drawScene lays out the strip, then the header, and ends in gotoWord, the route a card
 * tap also takes. gotoWord records the list position in currentWord and in the shared myData,
 * redraws picture and text, enlarges the chosen card and slides the strip to its page. A flag
 * changes activeLang, from which textOf picks the text. The back button passes the stored position
 * to the zoom screen.
 */
#include "scenes/licences/dico.h"

#include <algorithm>
#include <cmath>

#include "app/constants.h"
#include "app/core/WordManager.h"
#include "app/game/contentNumbers.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "scenes/licences/wordScreens.h"

namespace scenes::words {

using engine::Table;
namespace display = engine::display;

namespace {

const engine::Logger llog("DICO");
constexpr int kPerPage = 6;
constexpr double kArrowW = 53, kArrowH = 48;
constexpr double kBack = 117, kFlagW = 112, kFlagH = 77;
const char* const kLanguages[] = {"en", "fr", "es"};

}  // namespace

// wordText must be null here: showWord makes a text object when there is none, and would otherwise
// write to one left from an earlier view.
void Dico::create(const engine::SceneEvent& e) {
    activeLang = "en";
    wordText = nullptr;
    background = nullptr;
    slide_.reset();
    words = app::wordManager().getWords(39);
    drawScene(positionParam(e.params, 1));
}

void Dico::hide(const engine::SceneEvent& e) {
    if (e.isDid()) engine::composer().removeScene(kName);
}

void Dico::destroy(const engine::SceneEvent&) {
    if (slide_) slide_->cancel();
    cards.clear();
    pages.clear();
    leftArrows.clear();
    rightArrows.clear();
    flags.clear();
    strip = nullptr;
    background = back = nullptr;
    wordText = nullptr;
}

// A page's origin is its centre: with W = 1024, page 1 is at 512 and page 2 at 1536. The right
// arrow is not made here, because it is not yet known whether another page follows.
std::shared_ptr<engine::Group> Dico::newPage(int p) {
    const double W = display::contentWidth();
    auto page = display::newGroup(strip.get());
    page->name = "dico.page" + std::to_string(p);
    page->x = W / 2 + (p - 1) * W;
    auto backing = display::newRect(page.get(), 0, 0, 0.8 * W, 50);
    backing->alpha = 0.01;
    if (p > 1) leftArrows.push_back(arrow(page.get(), p, false));
    pages.push_back(page);
    return page;
}

// x counts from the page's centre: with W = 1024 the right arrow sits at 512 - 10 - 26.5 = 475.5.
// Without its picture, a nearly invisible rectangle of the same size takes the tap.
engine::DisplayObjectRef Dico::arrow(engine::Group* page, int p, bool right) {
    const double W = display::contentWidth();
    auto a = picture(
        page,
        seriesFolder() + "picto_bibliotheque_flechejaune_" + (right ? "right" : "left") + ".png",
        kArrowW, kArrowH, llog);
    if (!a) {
        auto box = display::newRect(page, 0, 0, kArrowW, kArrowH);
        box->alpha = 0.01;
        a = box;
    }
    a->x = right ? W / 2 - 10 - kArrowW / 2 : -W / 2 + 10 + kArrowW / 2;
    a->name = std::string("dico.arrow") + (right ? "Right" : "Left") + std::to_string(p);
    engine::onTap(a, [this, p, right](const engine::TapEvent&) {
        gotoPage(right ? p + 1 : p - 1);
        return true;
    });
    return a;
}

void Dico::drawScene(long position) {
    const double W = display::contentWidth(), H = display::contentHeight();
    cards.clear();
    pages.clear();
    leftArrows.clear();
    rightArrows.clear();
    nbPages = 0;
    strip = display::newGroup(view.get());
    strip->name = "dico.strip";
    const double w = W - 160, s = w / kPerPage;
    std::shared_ptr<engine::Group> page;
    for (size_t i = 1; i <= words.size(); ++i) {
        const int k = int((i - 1) % kPerPage);
        if (k == 0) {
            // A word that opens a new page gives the page before it a right arrow, so the last
            // page has none. Seven words make two pages, with one arrow on each.
            if (page) rightArrows.push_back(arrow(page.get(), nbPages, true));
            ++nbPages;
            page = newPage(nbPages);
        }
        Card c;
        c.word = words.at(i);
        c.group = wordCard(page.get(), c.word, 0.01, false, llog);
        // Centres the cards in equal slots: with W = 1120, w is 960 and s is 160, so x runs from
        // -400 to 400.
        c.group->x = -w / 2 + s / 2 + k * s;
        cards.push_back(c);
        const long id = app::contentNumbers::countOr(c.word, "id", 1, 1000000, int(i),
                                                     "the word " + c.word["name"].asString());
        engine::onTap(c.group, [this, id](const engine::TapEvent&) {
            gotoWord(id);
            return true;
        });
    }
    // Its bottom edge 10 above the screen's.
    strip->y = H - 10 - kCardH / 2;
    // The header comes first because showWord, called by gotoWord, places the text below the back
    // button.
    addHeader();
    gotoWord(position);
}

void Dico::addHeader() {
    const double W = display::contentWidth();
    back = picture(view.get(), "Assets/vod/retour.png", kBack, kBack, llog);
    if (!back) {
        auto box = display::newRect(view.get(), 0, 0, kBack, kBack);
        box->alpha = 0.01;
        back = box;
    }
    back->x = 5 + kBack / 2;
    back->y = 5 + kBack / 2;
    back->name = "dico.back";
    engine::onTap(back, [this](const engine::TapEvent&) {
        gotoZoom();
        return true;
    });
    const double xs[] = {W / 2 - W / 6, W / 2, W / 2 + W / 6};
    for (int i = 0; i < 3; ++i) {
        const std::string lang = kLanguages[i];
        auto flag =
            picture(view.get(), "Assets/vod/imagier_" + lang + ".png", kFlagW, kFlagH, llog);
        if (!flag) {
            auto box = display::newRect(view.get(), 0, 0, kFlagW, kFlagH);
            box->alpha = 0.01;
            flag = box;
        }
        flag->x = xs[i];
        flag->y = back->y;
        flag->name = "dico.flag_" + lang;
        engine::onTap(flag, [this, lang](const engine::TapEvent&) {
            wordplay(lang);
            return true;
        });
        flags.push_back(flag);
    }
}

// A position wins over an id: with 10 words, 4 gives the fourth entry whatever its id, while 57 is
// searched for among the ids.
std::optional<std::pair<Value, long>> Dico::getWordFromId(long id) const {
    if (id >= 1 && size_t(id) <= words.size()) return std::pair{words.at(size_t(id)), id};
    for (size_t i = 1; i <= words.size(); ++i)
        if (words.at(i)["id"].isNumber() && words.at(i)["id"].asNumber() == double(id))
            return std::pair{words.at(i), long(i)};
    return std::nullopt;
}

// Stores the position found, not the id passed in. An unknown id leaves the screen as it was.
void Dico::gotoWord(long id) {
    auto found = getWordFromId(id);
    if (!found) {
        llog("no word " + std::to_string(id));
        return;
    }
    const long position = found->second;
    currentWord = position;
    app::globals().myData.set("currentWord", position);
    showWord(found->first);
    for (size_t i = 0; i < cards.size(); ++i) {
        const double s = long(i) + 1 == position ? 1.2 : 1;
        cards[i].group->xScale = cards[i].group->yScale = s;
    }
    gotoPage(int((position - 1) / kPerPage) + 1);
}

std::string Dico::textOf(const Value& word) const {
    Value loc = word["loc"];
    if (loc[activeLang].isString()) return loc[activeLang].asString();
    return loc["en"].asString();
}

void Dico::showWord(const Value& word) {
    const double W = display::contentWidth(), H = display::contentHeight();
    if (background) background->removeSelf();
    background = resourcePicture(view.get(), word["dir"].asString() + "dico_bg.png", 0, 0, llog);
    if (background) {
        // The larger ratio covers the screen without distortion: a 1000 x 500 picture on 1024 x
        // 768 is scaled by 1.536.
        const double s = std::max(W / background->width(), H / background->height());
        background->xScale = background->yScale = s;
        background->x = W / 2;
        background->y = H / 2;
        background->name = "dico.background";
        // The new picture would otherwise lie over the strip, flags and text.
        view->toBack(background.get());
    }
    // A word without its picture still shows its own text.
    if (!wordText) {
        engine::TextOptions o;
        o.font = appFont();
        o.fontSize = 45;
        wordText = display::newText(view.get(), o);
        wordText->setFillColor({0, 0, 0, 1});
        wordText->anchorY = 0;
        wordText->x = W / 2;
        wordText->y = back ? back->y + kFlagH / 2 + 10 : 112;
        wordText->name = "dico.word";
    }
    wordText->setText(textOf(word));
}

// Brings page p to the middle by moving the whole strip: with W = 1024, page 3 needs x = -2048. A
// slide still running is cancelled first, so that two tweens don't pull the strip at once.
void Dico::gotoPage(int p) {
    if (p < 1 || p > std::max(nbPages, 1)) return;
    if (slide_) slide_->cancel();
    engine::TweenParams t;
    t.props = {{"x", (1 - p) * double(display::contentWidth())}};
    t.time = 2000;
    slide_ = engine::tweenTo(strip, t);
}

void Dico::wordplay(const std::string& lang) {
    activeLang = lang;
    if (!wordText || currentWord < 1) return;
    if (auto found = getWordFromId(currentWord)) wordText->setText(textOf(found->first));
}

void Dico::gotoZoom() {
    Value data(Table::make());
    data.set("id", app::globals().myData["currentWord"]);
    Value params(Table::make());
    params.set("data", data);
    go("scenes.licences.zoom", 1000, params);
}

KIDSAPP_SCENE(Dico::kName, Dico);

}  // namespace scenes::words
