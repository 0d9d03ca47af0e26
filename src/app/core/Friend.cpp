/*
 * Turns loose friend records into Friend objects and draws each into a list row, either as a plain
 * friends list or as a ranked ladder. Friend::create reads the record; displayInRow then builds
 * the row's group, records the friend in rowIndex and starts the avatar download. The picture
 * arrives later in avatarArrived, which finds the row again through the file name. The drawing
 * helpers share offsetX and isLadder, which displayInRow must set before it calls them. The module
 * registered here offers create and formatScore to scripts.
 */
#include "app/core/Friend.h"

#include <algorithm>
#include <regex>

#include "app/constants.h"
#include "app/core/contentServices.h"
#include "app/tools/AutofitText.h"
#include "app/tools/CommonUI.h"
#include "app/tools/SheetHelper.h"
#include "corelib/coreapp.h"
#include "engine/log.h"
#include "engine/net.h"
#include "engine/runtime.h"

namespace app {

namespace friends {
// Horizontal shift of the row's content: 20 in the ladder, where the rank takes up the left side,
// and 0 in the plain list.
double offsetX = 0;
bool isLadder = false;

// Built on first use and handed out by reference, so a change made by one caller is seen by every
// later reader.
Settings& settings() {
    static Settings s;
    return s;
}
// Keyed by user_id, with one friend per key: drawing another Friend with the same id replaces the
// earlier one. The map shares ownership, so a friend stays alive after its row is gone.
std::map<std::string, std::shared_ptr<Friend>>& rowIndex() {
    static std::map<std::string, std::shared_ptr<Friend>> m;
    return m;
}
void resetForTests() {
    settings() = Settings{};
    rowIndex().clear();
    offsetX = 0;
    isLadder = false;
}
}  // namespace friends

namespace {

using engine::Value;
using friends::isLadder;
using friends::offsetX;

const engine::Logger llog("FRIEND");

std::string asset(const std::string& path) { return std::string(ASSET_FOLDER) + path; }

std::string numberText(double n) { return Value(n).asString(); }

std::shared_ptr<engine::Text> newLabel(engine::Group& g, const std::string& text,
                                       const std::string& font, double size, engine::Color c,
                                       double x, double y) {
    engine::TextOptions o;
    o.text = text;
    o.font = font;
    o.fontSize = size;
    auto t = engine::display::newText(&g, o, x, y);
    t->setFillColor(c);
    return t;
}

// A frame of the legacy kit's sheet, in the group.
std::shared_ptr<engine::Image> sheetImage(engine::Group& g, const std::string& frame) {
    // Gives null when the sheet has no such image, so callers test the result before placing it.
    auto img = SheetHelper::newImage(CommonUI::SHEET01(), frame);
    if (img) {
        img->name = frame;
        g.insert(img);
    }
    return img;
}

// Draws the star and the xp on it. It is called after the avatar is inserted, so the star lies
// over the picture. The number is drawn even if the star image is missing.
void levelStar(const Friend& f, engine::Group& g) {
    auto star = sheetImage(g, "challenge_star");
    const std::string& font = friends::settings().customFont;
    const std::string xp = numberText(f.xp);
    std::shared_ptr<engine::Text> level;
    if (isLadder) {
        if (star) star->x = 69, star->y = 31;
        level = newLabel(g, xp, font, 8, engine::rgb255(20, 20, 80), 69, 31);
    } else {
        if (star) star->x = 57 + offsetX, star->y = 40;
        level = newLabel(g, xp, font, 18, engine::rgb255(20, 20, 80), 56 + offsetX, 41);
    }
    level->name = "friendLevel";
}

// Stands in when a friend has no avatar address or an id unfit for a file name. In the ladder the
// 25 wide picture is scaled by 0.88 to 22.
void placeholderAvatar(const Friend& f, engine::Group& g) {
    auto img = engine::display::newImageRect(&g, asset("slide_multi/friend_avatar_placeholder.png"),
                                             engine::BaseDir::Resources, 25, 25);
    if (img) {
        img->name = "friendAvatar";
        if (isLadder) {
            img->x = 57.5, img->y = 25;
            img->xScale = img->yScale = 0.88;
        } else {
            img->x = 33, img->y = 25;
        }
    }
    levelStar(f, g);
}

// Places a downloaded avatar in the row whose user_id its file names, or drops it.
void avatarArrived(const engine::net::DownloadEvent& e) {
    if (e.phase != engine::net::Phase::Ended) return;
    if (e.isError || e.status >= 400) {
        llog("Network error - download failed");
        return;
    }
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is taken
    // as the file name.
    const std::string file = e.path.substr(e.path.find_last_of('/') + 1);
    struct Pattern {
        const char* prefix;
        double x;  // where the picture goes (offsetX added for the first two)
        bool shifted;
    };
    // The first two kinds follow the row's shift: 37.5 + 20 = 57.5 in the ladder, the same place
    // as the placeholder. The third has a fixed position.
    static const Pattern patterns[] = {
        {"friend_", 37.5, true}, {"global_", 37.5, true}, {"challenge_", 33, false}};
    for (const auto& p : patterns) {
        std::smatch m;
        const std::regex re(std::string("(") + p.prefix + "[A-Za-z0-9]+).png");
        if (!std::regex_search(file, m, re)) continue;
        auto img = engine::display::newImage(nullptr, file, engine::BaseDir::Temporary);
        if (!img) return;
        img->x = 10 + offsetX;
        img->y = 10;
        // The captured text is the file name without its ending, "friend_42" for "friend_42.png",
        // and it must equal the user_id under which the row was recorded.
        auto it = friends::rowIndex().find(m[1].str());
        auto row = it == friends::rowIndex().end() ? nullptr : it->second;
        auto g = row ? row->group.lock() : nullptr;
        // The row may have been scrolled away or deleted during the download. The image was
        // created outside any group, so it has to be removed here or it would stay on the screen.
        if (!g || !g->isOnStage()) {
            img->removeSelf();
            return;
        }
        // Each side is scaled on its own to 25, so a 50 by 100 picture gets 0.5 and 0.25 and
        // becomes square. A zero size is left alone to avoid dividing by it.
        if (img->width() > 0) img->xScale = 25 / img->width();
        if (img->height() > 0) img->yScale = 25 / img->height();
        img->x = p.x + (p.shifted ? offsetX : 0);
        img->y = 25;
        img->name = "friendAvatar";
        g->insert(img);
        levelStar(*row, *g);
        return;
    }
}

// Picks the button's picture from defyStatus; an empty or unknown status keeps the "send" one. The
// caller must have checked that defyCount is set, since it is read below without a test.
void challengeButton(const std::shared_ptr<Friend>& f, engine::Group& g) {
    std::string pic = "home/home_button_send_defis";
    double w = 40, h = 36, cx = 231 + offsetX, cy = 26;
    if (f->defyStatus == "pending") {
        pic = "home/home_button_challenge";
    } else if (f->defyStatus == "solved") {
        pic = "home/home_button_challenge_received";
    } else if (f->defyStatus == "received") {
        pic = "home/home_button_challenge_send";
        w = 58, h = 57, cx = 229.5 + offsetX, cy = 22.5;
    }
    const auto& s = friends::settings();
    // With the feature off the same spot shows a plain image, so there is nothing to press and no
    // count.
    if (!s.FEATURE_CHALLENGE) {
        auto img = engine::display::newImageRect(&g, asset("home/home_button_send_defis.png"),
                                                 engine::BaseDir::Resources, 45, 41);
        if (img) {
            img->name = "friendChallenge";
            img->anchorX = img->anchorY = 0;
            img->x = 207 + offsetX;
            img->y = 4;
        }
        return;
    }
    engine::widget::ButtonOptions o;
    o.id = f->user_id;
    o.defaultFile = asset(pic + ".png");
    o.overFile = asset(pic + "_over.png");
    o.width = w;
    o.height = h;
    o.x = cx;
    o.y = cy;
    o.label = numberText(*f->defyCount);
    if (!s.customFont.empty()) o.font = s.customFont;
    o.fontSize = 20;
    o.labelDefault = engine::rgb255(0, 77, 40);
    o.labelOver = engine::rgb255(50, 50, 50);
    o.labelXOffset = -10;
    o.labelYOffset = 9;
    // The button holds the friend weakly, so it does not keep it alive, and a press after the
    // friend is gone does nothing. The handler is read from the settings at the press, so it may
    // be set after the row is drawn.
    std::weak_ptr<Friend> weak = f;
    o.onRelease = [weak](const engine::widget::ButtonEvent&) {
        auto fr = weak.lock();
        if (fr && friends::settings().defyFriend) friends::settings().defyFriend(fr);
    };
    if (auto b = engine::widget::newButton(&g, std::move(o))) b->name = "friendChallenge";
}

const corelib::ModuleRegistration reg("scripts.core.Friend", [] {
    auto m = engine::Table::make();
    m->set("create", Value([](const engine::Args& a) {
               // A call without arguments passes a null value, for which create returns its sample
               // friend.
               return Value::handle(Friend::create(a.empty() ? Value() : a[0]));
           }));
    m->set("formatScore", Value([](const engine::Args& a) {
               return Value(formatScore(a.empty() ? 0 : a[0].asNumber()));
           }));
    return Value(m);
});

}  // namespace

// A table is read field by field. Anything else gives a sample friend with random ids and score
// and no defyCount, so its row has no challenge button.
std::shared_ptr<Friend> Friend::create(const Value& o) {
    auto f = std::make_shared<Friend>();
    if (!o.isTable()) {
        auto& rt = engine::runtime();
        f->id = "friend_" + std::to_string(rt.random(1, 1000));
        f->user_id = "friend_" + std::to_string(rt.random(1, 1000));
        f->name = "Camille Test";
        f->avatarUrl = "https://example.org/avatars/test-friend.png?width=38&height=38";
        f->xp = 1;
        f->score = double(rt.random(1, 999999));
        f->refreshEnabled = true;
        return f;
    }
    f->user_id = o.get("user_id").asString();
    f->id = o.get("id").asString();
    f->name = o.get("name").asString();
    f->xp = o.get("xp").asNumber();
    f->score = o.get("score").asNumber();
    f->avatarUrl = o.get("avatarUrl").asString();
    // Set only from a real number, so an absent count hides the button while a count of 0 still
    // shows it.
    if (o.get("defyCount").isNumber()) f->defyCount = o.get("defyCount").asNumber();
    f->defyStatus = o.get("defyStatus").asString();
    f->refreshEnabled = o.get("refreshEnabled").asBool(false);
    return f;
}

// Draws the friend into the row and returns the new group, or null when the row has no view. The
// friend must be owned by a shared_ptr, because shared_from_this is used below.
std::shared_ptr<engine::Group> Friend::displayInRow(const engine::widget::RowEvent& event,
                                                    bool showLadder) {
    if (!event.row || !event.row->view) {
        llog("no row to draw " + user_id + " into");
        return nullptr;
    }
    auto g = engine::display::newGroup(event.row->view.get());
    g->x = -6;
    g->y = -10;
    // The group, the layout flag and the index entry are set before the download starts, because
    // avatarArrived depends on all three.
    group = g;
    isLadder = showLadder;
    friends::rowIndex()[user_id] = shared_from_this();

    double size = 17;
    if (showLadder) {
        size = 14;
        // The rank is simply the row's position, so the list must be in score order before its
        // rows are drawn. Rows from 4 on use the "other" bar and get no badge.
        const int rank = event.row->index;
        const char* place = rank == 1   ? "gold"
                            : rank == 2 ? "silver"
                            : rank == 3 ? "bronze"
                                        : "other";
        if (auto bg = sheetImage(*g, std::string("challenge_bare_") + place)) {
            bg->anchorX = 0;
            bg->x = 5, bg->y = 25;
            g->toBack(bg.get());
        }
        offsetX = 20;
        // Inserted before the rank label so that the number is drawn on top of the badge.
        if (rank >= 1 && rank <= 3)
            if (auto badge = sheetImage(*g, std::string("challenge_blason_") + place)) {
                badge->anchorX = 0;
                badge->x = 9, badge->y = 25;
            }
        newLabel(*g, std::to_string(rank), soupOfJusticeFont, 14, engine::rgb255(61, 40, 17), 27,
                 23)
            ->name = "friendRank";
    } else {
        if (auto bg =
                engine::display::newImageRect(g.get(), asset("slide_multi/friend_background.png"),
                                              engine::BaseDir::Resources, 258, 45)) {
            bg->x = 133, bg->y = 25;
            g->toBack(bg.get());
        }
        offsetX = 0;
    }

    if (avatarUrl.empty()) {
        placeholderAvatar(*this, *g);
    } else if (!safeComponent(id)) {
        // The id names a file: one that could leave the temporary folder fetches nothing.
        llog("refusing the avatar file name of " + user_id);
        placeholderAvatar(*this, *g);
    } else {
        // The file is named after the id, and that name is all avatarArrived has to find this row
        // again. Until it arrives the row shows no avatar.
        engine::net::download(avatarUrl, id + ".png", engine::BaseDir::Temporary, avatarArrived);
    }

    Value nameParams(engine::Table::make());
    nameParams.set("text", name);
    nameParams.set("width", 140);
    nameParams.set("x", 70 + offsetX);
    nameParams.set("y", showLadder ? 17 : 14);
    nameParams.set("font", soupOfJusticeFont);
    nameParams.set("fontSize", size);
    nameParams.set("color", Value(engine::Table::array({14, 59, 136})));
    if (auto t = AutofitText::newText(nameParams)) {
        t->name = "friendName";
        g->insert(t);
    }

    auto s = newLabel(*g, formatScore(score), soupOfJusticeFont, size, engine::rgb255(14, 59, 136),
                      70 + offsetX, 22);
    // Anchored at its top left corner, so scores of any length start at the same x.
    s->anchorX = s->anchorY = 0;
    s->name = "friendScore";

    if (defyCount) challengeButton(shared_from_this(), *g);
    return g;
}

// Highest score first, sorted in place; the returned reference is the caller's own list. The order
// of equal scores is not fixed, as std::sort is not stable.
std::vector<std::shared_ptr<Friend>>& Friend::sortByScore(
    std::vector<std::shared_ptr<Friend>>& list) {
    std::sort(list.begin(), list.end(),
              [](const auto& a, const auto& b) { return a->score > b->score; });
    return list;
}

// Puts a space between groups of three digits in the whole part: 1234567 becomes "1 234 567". A
// sign before it and any decimals after it stay as they are.
std::string formatScore(double n) {
    const std::string text = Value(n).asString();
    // The lead runs to the first digit, included; then the digits after it.
    size_t first = text.find_first_of("0123456789");
    // A text without digits, as for a value that is not a number, is returned unchanged.
    if (first == std::string::npos) return text;
    size_t runEnd = first + 1;
    while (runEnd < text.size() && std::isdigit(static_cast<unsigned char>(text[runEnd]))) ++runEnd;
    const std::string run = text.substr(first + 1, runEnd - first - 1);
    std::string out = text.substr(0, first + 1);
    for (size_t i = 0; i < run.size(); ++i) {
        // A space goes in where the digits left are a multiple of three. For 12345 the run is
        // "2345": 4 left adds none, 3 left adds one, which gives "12 345". The first digit is kept
        // out of the run, so 999 gets no leading space.
        if ((run.size() - i) % 3 == 0) out += ' ';
        out += run[i];
    }
    return out + text.substr(runEnd);
}

}  // namespace app
