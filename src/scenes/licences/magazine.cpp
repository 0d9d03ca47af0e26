/*
 * Builds the article list and moves its sky once a frame. drawScene does the drawing: create calls
 * it with "all", and a tap on a category button calls it again, which replaces the entries,
 * header, table and buttons over the same sky. The table calls back into renderRow for a row to
 * fill, with the entry kept in the row's params. Pictures are also kept by name in elements, and
 * clean takes them out of the view from there when the screen hides or is destroyed.
 */
#include "scenes/licences/magazine.h"

#include <cmath>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/ContentManager.h"
#include "app/gameConf/gameConf.h"
#include "corelib/ui/tiles.h"
#include "engine/input.h"
#include "engine/log.h"

namespace scenes::home {

using engine::BaseDir;
using engine::DisplayObjectRef;
using engine::Table;
using engine::Value;
namespace display = engine::display;
namespace widget = engine::widget;

namespace {

const engine::Logger mlog("MAG");

// A missing picture gives null and a log line, so the caller has to check the result before
// placing it.
std::shared_ptr<engine::Image> magImage(engine::Group* parent, const std::string& rel) {
    const std::string path = std::string(app::MAG_FOLDER) + rel;
    auto img = display::newImage(parent, path, BaseDir::Resources);
    if (!img) mlog("missing picture " + path);
    return img;
}

}  // namespace

long long Magazine::frameCount = 0;

void Magazine::create(const engine::SceneEvent&) {
    category = "all";
    // clean leaves the cloud references of an earlier visit in place, so they go here, before
    // drawScene adds new ones.
    clouds.clear();
    drawScene(category);
    // The weak pointer expires together with alive_ when this object goes, so a late call from the
    // runtime does not reach a dead this.
    std::weak_ptr<bool> alive = alive_;
    if (!frameListener_)
        frameListener_ = engine::runtime().addEnterFrameListener([this, alive](const auto&) {
            if (!alive.expired()) enterFrame();
        });
}

void Magazine::show(const engine::SceneEvent& e) {
    if (e.isDid()) mlog("enter");
}

void Magazine::hide(const engine::SceneEvent& e) {
    // Everything happens in the will phase. The listener id goes back to 0, so a later create adds
    // the listener again and destroy finds nothing left to remove.
    if (!e.isWill()) return;
    mlog("exit");
    clean();
    if (frameListener_) engine::runtime().removeListener(frameListener_);
    frameListener_ = 0;
}

void Magazine::destroy(const engine::SceneEvent&) {
    if (frameListener_) engine::runtime().removeListener(frameListener_);
    frameListener_ = 0;
    clean();
}

void Magazine::clean() {
    // The clouds stay: they go with the view.
    for (auto& [name, obj] : elements)
        if (obj) obj->removeSelf();
    elements.clear();
    // These objects are in elements too, so they have already left the view. A null balloon also
    // stops enterFrame from moving it.
    background.reset();
    balloon.reset();
    column.reset();
    table.reset();
    halo.reset();
    header.reset();
}

void Magazine::drawScene(const std::string& cat) {
    const double W = display::contentWidth(), H = display::contentHeight();
    category = cat;
    // The first argument narrows by category, the second by series; here every series is wanted.
    entries = app::contentManager().getSortedActivities(cat, "all");

    // Once per creation, kept across category changes.
    if (!background) {
        background = magImage(view.get(), "home/bg.jpg");
        if (background) {
            background->x = W / 2;
            background->y = H / 2;
            elements["background"] = background;
        }
        auto& rt = engine::runtime();
        for (int i = 1; i <= 6; ++i) {
            // Integer division gives each picture to two clouds: i = 1 and 2 use cloud1, 3 and 4
            // cloud2, 5 and 6 cloud3.
            auto c = magImage(view.get(), "home/cloud" + std::to_string((i + 1) / 2) + ".png");
            if (!c) continue;
            c->x = double(rt.random(1, (long long)W));
            c->y = double(rt.random(1, (long long)H));
            c->name = "cloud" + std::to_string(i);
            clouds.push_back(c);
        }
        balloon = magImage(view.get(), "home/montgolfiere.png");
        if (balloon) {
            balloon->x = W / 2;
            balloon->y = H / 2;
            balloon->name = "balloon";
            elements["balloon"] = balloon;
        }
    }

    // Set before the table exists, because renderRow picks the titles with it.
    language = app::translations().getLanguage("en");

    if (halo) halo->removeSelf();
    if (header) header->removeSelf();
    halo.reset();
    elements.erase("halo");
    if (cat == "all") {
        halo = magImage(view.get(), "home/halo_header.png");
        if (halo) {
            halo->anchorY = 0;
            halo->x = W / 2;
            halo->y = 0;
            elements["halo"] = halo;
        }
        header = magImage(view.get(), "home/title_header.png");
    } else {
        header = magImage(view.get(), "rubriques/header_" + cat + ".png");
    }
    // Erased even when the new header is missing, so that elements does not keep the one just
    // removed.
    elements.erase("header");
    if (header) {
        header->anchorY = 0;
        header->x = W / 2;
        header->y = 5;
        header->name = "magazineHeader";
        elements["header"] = header;
    }
    // The header hangs from its top edge at y = 5. One 100 high at scale 1 gives top = 110; with H
    // = 768 the table is then centred at 439 and 658 high, filling 110 to 768. Without a header it
    // starts at 0.
    const double top = header ? header->y + header->height() * header->yScale + 5 : 0;

    if (table) table->removeSelf();
    widget::TableViewOptions to;
    to.scroll.x = W / 2;
    to.scroll.y = (top + H) / 2;
    to.scroll.width = 680;
    to.scroll.height = H - top;
    to.scroll.horizontalScrollDisabled = true;
    to.scroll.backgroundColor = {1, 1, 1, 0};
    std::weak_ptr<bool> alive = alive_;
    to.onRowRender = [this, alive](const widget::RowEvent& e) {
        if (!alive.expired() && e.row) renderRow(*e.row);
    };
    table = widget::newTableView(view.get(), to);
    table->name = "magazineTable";
    elements["table"] = table;
    // entries counts from 1.
    for (size_t i = 1; i <= entries.size(); ++i) {
        widget::RowOptions r;
        r.rowHeight = rowHeight;
        r.rowColor = {1, 1, 1, 0};
        r.lineColor = {1, 1, 1, 0};
        r.params = entries.at(i);
        table->insertRow(r);
    }

    if (column) column->removeSelf();
    column = display::newGroup(view.get());
    column->name = "categoryColumn";
    elements["column"] = column;
    std::vector<std::string> names;
    if (cat == "all")
        names = {"videos", "games", "histoires", "news"};
    else
        names = {"all"};
    // Buttons 100 high get their centres at 0, 125, 250 and so on. One without a picture takes no
    // room.
    double y = 0;
    for (const auto& name : names) {
        auto b = magImage(column.get(), "home/bouton_" + name + ".png");
        if (!b) continue;
        b->x = b->width() / 2;
        b->y = y;
        b->name = "category." + name;
        y += b->height() + 25;
        engine::onTap(b, [this, alive, name](const engine::TapEvent&) {
            if (!alive.expired()) drawScene(name);
            return true;
        });
    }
    // An empty column has no bounds to go by. Otherwise it is shifted by its measured bounds, so
    // that its left edge lands at 10 and its middle at half the screen height.
    if (column->numChildren() > 0) {
        auto b = column->contentBounds();
        column->x += 10 - b.xMin;
        column->y += H / 2 - (b.yMin + b.yMax) / 2;
    }

    // The list starts under the header, over the header's halo.
    if (header) view->toFront(header.get());
}

void Magazine::renderRow(widget::Row& row) {
    if (!row.view) return;
    const double rw = table ? table->width() : 680, rh = row.height;
    Value e = row.params;
    auto* v = row.view.get();
    double frameW = 0;
    if (auto frame = magImage(v, "home/cadre_article.png")) {
        frame->anchorX = 1;
        frame->x = rw;
        frame->y = rh / 2;
        frameW = frame->width();
    }
    std::string series = e.get("licence").asString();
    // Only drawTile gets the changed name; the entry keeps its own licence.
    if (series == "img") series = "Fimbo";
    double tileW = 0;
    if (auto tile = corelib::commonUI::drawTile(e, series)) {
        v->insert(tile);
        auto b = tile->contentBounds();
        // Measured on the drawn tile, scale included. In a row 680 wide, a tile 200 wide is
        // centred at 550 and ends 30 before the right edge.
        tileW = b.xMax - b.xMin;
        tile->x = rw - 30 - tileW / 2;
        tile->y = rh / 2;
        tile->name = "tile." + e.get("fullid").asString();
    }
    double iconW = 0;
    if (auto icon = magImage(v, "home/bouton_" + e.get("type").asString() + ".png")) {
        icon->anchorX = icon->anchorY = 0;
        icon->xScale = icon->yScale = 0.8;
        icon->x = 30;
        icon->y = 50;
        // width() leaves out the 0.8 scale, so the title gives up a little more room than the icon
        // fills.
        iconW = icon->width();
    }
    Value t = e.get("title");
    Value local = t.isTable() ? t.get(language) : Value();
    engine::TextOptions o;
    o.text = local.isString() ? local.asString() : "none";
    o.font = app::globals().fawnFont;
    o.fontSize = 30;
    // A frame of 650, a tile of 200 and an icon of 80 leave 320 for the text. If the frame picture
    // is missing the sum is negative, and the floor of 1 keeps the width positive.
    o.width = std::max(1.0, frameW - tileW - iconW - 50);
    o.align = engine::TextAlign::Center;
    auto title = display::newText(v, o, rw / 2 - tileW / 2 + 20, rh / 2);
    title->setFillColor({0, 0, 0, 1});
    title->name = "rowTitle";
}

void Magazine::enterFrame() {
    const double W = display::contentWidth();
    for (size_t k = 0; k < clouds.size(); ++k) {
        auto& c = clouds[k];
        const int i = int(k) + 1;
        // The speed depends on the place in the list: 2/3, 1 and 1/3 of a pixel per frame for the
        // first three, then the same again.
        c->x += double((i % 3) + 1) / 3.0;
        const double half = c->width() * c->xScale / 2;
        // A cloud wraps once its left edge has passed the right side, and comes back with its
        // right edge at 0, so neither jump is seen.
        if (c->x > W + half) c->x = -half;
    }
    ++frameCount;
    if (balloon) {
        // These are steps, not positions. Added up, they swing the balloon over about 720 pixels
        // across and 45 up and down, four times as fast vertically. frameCount runs on between
        // visits, so a new visit starts at another point of the swing.
        balloon->x += std::cos(double(frameCount) / 720) / 2;
        balloon->y += std::cos(double(frameCount) / 180) / 8;
    }
}

}  // namespace scenes::home

KIDSAPP_SCENE("scenes.licences.magazine", scenes::home::Magazine);
