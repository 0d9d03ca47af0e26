/*
 * Checks ids and names from content, turns them into picture and sound paths, and builds display
 * groups from them. drawCollection does the main work: drawCollectionGroup stacks its rows under a
 * title, while drawItemCollection looks up the record of one sticker, has it drawn and marks that
 * sticker's item. albumGroups draws nothing; it returns records shaped like the content's own
 * groups, ready for drawCollectionGroup. Ownership, language and content are read at the time of
 * each call, so a row already drawn does not follow later changes.
 */
#include "app/ui/collectionManager.h"

#include <algorithm>
#include <cmath>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/ContentManager.h"
#include "app/core/contentServices.h"
#include "app/gameConf/gameConf.h"
#include "corelib/net/netCore.h"
#include "corelib/tools/audioManager.h"
#include "corelib/ui/commonUiFrame.h"
#include "engine/input.h"
#include "engine/log.h"

namespace app::collectionManager {

using engine::BaseDir;
using engine::Value;
namespace display = engine::display;

namespace {

const engine::Logger llog("COLLECTIONS MGR");

double screenW() { return display::contentWidth(); }

// Empty parts are kept, so the count is always the number of dots plus one: "a..b" gives "a", ""
// and "b", and an empty text gives one empty part. parsePackId relies on that exact count.
std::vector<std::string> splitDots(std::string_view text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t dot = text.find('.', start);
        parts.emplace_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

// Every item of a record: its list part, then its keyed part.
std::vector<Value> elementsOf(const Value& v) {
    // Anything but a table gives an empty list, so callers can loop over a field without checking
    // it first.
    std::vector<Value> out;
    auto t = v.asTable();
    if (!t) return out;
    for (const auto& item : t->items()) out.push_back(item);
    for (const auto& [k, item] : t->entries()) out.push_back(item);
    return out;
}

std::shared_ptr<engine::Text> newLabel(engine::Group* parent, const std::string& text, double size,
                                       double boxWidth) {
    engine::TextOptions o;
    o.text = text;
    o.font = globals().fawnFont;
    o.fontSize = size;
    o.width = boxWidth;
    o.align = engine::TextAlign::Center;
    return display::newText(parent, o);
}

// The title in the interface language, else English, else the first one given.
std::string titleOf(const Value& name) {
    // A plain string serves for every language. A value that is neither a string nor a table gives
    // an empty title, which drawCollectionGroup takes as a sign to build one from the pack id.
    if (name.isString()) return name.strRef();
    if (!name.isTable()) return {};
    for (const std::string& lang : {translations().getLanguage("en"), std::string("en")})
        if (Value t = name.get(lang); t.isString()) return t.strRef();
    for (const auto& [k, v] : name.asTable()->entries())
        if (v.isString()) return v.strRef();
    return {};
}

// Only the plain letters a to z change; an accented first letter takes several bytes in UTF-8 and
// stays as it is.
std::string capitalised(std::string s) {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = char(s[0] - 'a' + 'A');
    return s;
}

// An item comes back even when its picture is missing, so the row still shows its label and speaks
// its word.
std::shared_ptr<CollectionItem> drawItem(const StickerId& sticker) {
    auto item = std::make_shared<CollectionItem>();
    item->id = sticker.name;
    engine::DisplayObjectRef pic;
    if (auto found = stickerPicture(sticker)) {
        if (auto img = display::newImage(item.get(), found->path, found->base)) {
            // The width becomes kPictureWidth and the height follows in proportion: a picture 250
            // wide gets the scale 0.5. One reporting no width keeps its own scale, as the division
            // would fail.
            if (img->width() > 0) img->xScale = img->yScale = kPictureWidth / img->width();
            pic = img;
        }
    }
    if (!pic) {
        llog("no picture for " + sticker.full() + ": a blank in its place");
        auto blank = display::newRoundedRect(item.get(), 0, 0, kPictureWidth, kPictureWidth, 12);
        blank->setFillColor({0.85, 0.85, 0.85, 1});
        pic = blank;
    }
    pic->name = "collection.picture." + sticker.name;
    item->img = pic;
    // Must come after img is set, because grey works on img and does nothing without it. The label
    // is added later and keeps its white colour.
    if (!corelib::netCore().isItemOwned(sticker.full())) grey(*item);

    // The height as shown, after scaling: a picture 200 high at scale 0.5 counts 100, which puts
    // the top of the label at 50 + 5 = 55.
    const double picH = pic->height() * pic->yScale;
    auto label = newLabel(item.get(), _t(sticker.name), 20, 135);
    label->setFillColor({1, 1, 1, 1});
    label->anchorY = 0;
    label->y = picH / 2 + 5;

    item->word = contentPath() + "/loc/common/" + translations().getLanguage("en") + "/" +
                 sticker.name + ".mp3";
    // The listener belongs to the item, so a strong pointer inside it could keep the item alive
    // for good. With a weak one, a tap arriving after the item is gone finds nothing and ends
    // there.
    std::weak_ptr<CollectionItem> weak = item;
    engine::onTap(item, [weak](const engine::TapEvent&) {
        auto it = weak.lock();
        if (!it) return true;
        auto& am = corelib::audioManager();
        am.preloadSound(it->word, contentDir());
        am.play(it->word);  // a word still playing is not started again
        return true;
    });
    item->name = "collection.item." + sticker.name;
    return item;
}

}  // namespace

// "items.Quendor.pack1" gives licence "Quendor" and id "pack1". Two or four parts, another first
// word or an unsafe part give nothing.
std::optional<StickerId> parsePackId(std::string_view text) {
    auto parts = splitDots(text);
    if (parts.size() != 3 || parts[0] != "items") return std::nullopt;
    for (const auto& p : parts)
        if (!safeComponent(p)) return std::nullopt;
    return StickerId{parts[1], parts[2], ""};
}

std::optional<StickerId> parseStickerId(std::string_view text) {
    // The last dot parts the name from the pack, and the pack must then have exactly three parts.
    // So "items.Quendor.pack1.a.b" is refused: the text before its last dot has four.
    auto dot = text.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    auto pack = parsePackId(text.substr(0, dot));
    if (!pack || !safeItemName(text.substr(dot + 1))) return std::nullopt;
    pack->name = std::string(text.substr(dot + 1));
    return pack;
}

bool safeItemName(std::string_view name) {
    // A dot is refused because it separates the parts of an id: with a name such as "a.b", full()
    // would give a text that parseStickerId cannot read back.
    return safeComponent(name) && name.find('.') == std::string_view::npos;
}

std::optional<Found> stickerPicture(const StickerId& s) {
    const std::string path =
        contentPath() + "/items/" + s.licence + "/" + s.id + "/" + s.name + ".png";
    for (BaseDir base : {BaseDir::Resources, contentDir()})
        if (engine::files::exists(path, base)) return Found{path, base};
    return std::nullopt;
}

void grey(CollectionItem& item) {
    // The flag makes a second call harmless; drawItemCollection greys a sticker that drawItem may
    // already have greyed for not being owned.
    if (item.effected || !item.img) return;
    corelib::applyDelight(*item.img, 1, kGreyLighten, kFilterName);
    item.effected = true;
}

std::shared_ptr<CollectionRow> drawCollection(const Value& record, double width) {
    if (width <= 0) width = 0.85 * screenW();
    auto pack = parsePackId(record.get("itemset").asString());
    if (!pack) {
        llog("collection left out: its itemset \"" + record.get("itemset").asString() +
             "\" is not an item pack");
        return nullptr;
    }
    // Registered before the items are drawn, since grey asks for the filter by this name.
    corelib::registerDelight(kFilterName);
    auto row = std::make_shared<CollectionRow>();
    row->panelWidth = width;
    row->name = "collection.row";
    auto panel = display::newRoundedRect(row.get(), 0, 0, width, kPanelHeight, 25);
    panel->setFillColor({0, 0, 0, 0.4});

    auto title = newLabel(row.get(), capitalised(titleOf(record.get("name"))), 40, width);
    title->setFillColor({1, 1, 1, 1});
    title->anchorY = 0;
    // The origin is the panel's centre, so its top edge is at -125 and the title starts 5 below
    // it, at -120.
    title->y = -kPanelHeight / 2 + 5;
    const double titleH = title->height();

    auto block = display::newGroup(row.get());
    int k = 0;
    for (const Value& n : elementsOf(record.get("items"))) {
        const std::string name = n.asString();
        if (!safeItemName(name)) {
            llog("item \"" + name + "\" left out of a collection of " + pack->pack());
            continue;
        }
        StickerId sticker = *pack;
        sticker.name = name;
        auto item = drawItem(sticker);
        block->insert(item);
        // The counter moves only for accepted names, so a refused one leaves no gap. The first
        // item stands at 150, not 0; the centring below takes that offset out again.
        item->x = ++k * kItemStep;
        // A name listed twice is drawn twice, but the map then points to the later item.
        row->items[name] = item;
    }
    // The items centred on the panel, half a title lower.
    if (k > 0) {
        // Works from the real bounds, labels included: a block reaching from 80 to 520 moves by
        // -300, which brings items at 150, 300 and 450 to -150, 0 and 150. An empty block is
        // skipped, having no bounds worth centring.
        auto b = block->localBounds();
        block->x = -(b.xMin + b.xMax) / 2;
        block->y = titleH / 2 - (b.yMin + b.yMax) / 2;
    }
    return row;
}

std::vector<Value> collectionGroups() {
    return elementsOf(contentManager().getActivities("collections", "all"));
}

Value findCollection(const StickerId& sticker) {
    const std::string pack = sticker.pack();
    for (const Value& group : collectionGroups()) {
        // The pack is matched on the group and the name on its records, so names need to be unique
        // only within a pack.
        if (group.get("items").asString() != pack) continue;
        for (const Value& record : elementsOf(group.get("collections")))
            for (const Value& n : elementsOf(record.get("items")))
                if (n.asString() == sticker.name) return record;
    }
    return Value();
}

std::vector<Value> albumGroups(double width) {
    if (width <= 0) width = 0.85 * screenW();
    // The owned stickers no collection lists, by pack in id order.
    std::vector<std::pair<std::string, std::vector<std::string>>> unlisted;
    // Only the last pack entered is compared, so the ids of one pack must follow each other; a
    // pack met again after another would get a second entry. Ids that do not parse are passed
    // over.
    for (const std::string& id : corelib::netCore().ownedItems()) {
        auto sticker = parseStickerId(id);
        if (!sticker || findCollection(*sticker).isTable()) continue;
        const std::string pack = sticker->pack();
        if (unlisted.empty() || unlisted.back().first != pack) unlisted.push_back({pack, {}});
        unlisted.back().second.push_back(sticker->name);
    }
    // A width of 1000 gives 950 / 150, so 6 items. A width of 100 gives 0, which is raised to 1:
    // with a step of 0 the loop in rowsOf would never end.
    const size_t perRow = std::max<size_t>(1, size_t((width - 50) / kItemStep));
    auto packTitle = [](const std::string& pack) {
        Value entry = contentManager().getAvailableData(pack);
        return entry.isTable() ? entry.get("title") : Value();
    };
    // Rows named `name` (none: no row title, under a group title of the same).
    auto rowsOf = [perRow](const std::string& pack, const std::vector<std::string>& names,
                           const Value& name) {
        std::vector<Value> rows;
        // Twelve names at five per row give rows of 5, 5 and 2. Each row carries the fields
        // drawCollection reads, so it passes for a collection of the content.
        for (size_t i = 0; i < names.size(); i += perRow) {
            Value row(engine::Table::make());
            row.set("itemset", pack);
            if (!name.isNil()) row.set("name", name);
            Value items(engine::Table::make());
            for (size_t k = i; k < std::min(names.size(), i + perRow); ++k) items.push(names[k]);
            row.set("items", items);
            rows.push_back(row);
        }
        return rows;
    };
    std::vector<Value> groups;
    for (const Value& group : collectionGroups()) {
        // A deep copy, because the collections are replaced and added to below and the content
        // manager's own records must stay unchanged.
        Value copy = engine::deepCopy(group);
        // A collection longer than a panel holds goes on in untitled panels under it.
        if (copy.get("collections").isTable()) {
            Value fitted(engine::Table::make());
            for (const Value& record : elementsOf(copy.get("collections"))) {
                std::vector<std::string> names;
                for (const Value& n : elementsOf(record.get("items")))
                    names.push_back(n.asString());
                if (names.size() <= perRow) {
                    fitted.push(record);
                    continue;
                }
                // The rows are made without a name and only the first gets the record's title, so
                // the following panels read as its continuation.
                bool first = true;
                for (Value row : rowsOf(record.get("itemset").asString(), names, Value())) {
                    if (first && !record.get("name").isNil()) row.set("name", record.get("name"));
                    first = false;
                    fitted.push(row);
                }
            }
            copy.set("collections", fitted);
        }
        for (auto it = unlisted.begin(); it != unlisted.end(); ++it) {
            if (it->first != group.get("items").asString()) continue;
            if (!copy.get("collections").isTable())
                copy.set("collections", Value(engine::Table::make()));
            for (const Value& row : rowsOf(it->first, it->second, packTitle(it->first)))
                copy.get("collections").push(row);
            // Taken off the list so that the pack is neither added to a second group nor given one
            // of its own below. Erasing makes the iterator invalid, hence the break straight
            // after.
            unlisted.erase(it);
            break;
        }
        groups.push_back(copy);
    }
    for (const auto& [pack, names] : unlisted) {
        const Value title = packTitle(pack);
        const auto rows = rowsOf(pack, names, Value());
        llog(std::to_string(names.size()) + " owned sticker(s) of " + pack +
             " in no collection: shown in a group of their own");
        Value group(engine::Table::make());
        // Without a packTitle, drawCollectionGroup makes the title from this pack id.
        group.set("items", pack);
        if (!title.isNil()) group.set("packTitle", title);
        Value list(engine::Table::make());
        for (const Value& row : rows) list.push(row);
        group.set("collections", list);
        groups.push_back(group);
    }
    return groups;
}

std::shared_ptr<CollectionRow> drawItemCollection(const std::string& itemId, double width) {
    llog("getting collection for item " + itemId);
    auto sticker = parseStickerId(itemId);
    if (!sticker) return nullptr;
    Value record = findCollection(*sticker);
    if (!record.isTable()) return nullptr;
    auto row = drawCollection(record, width);
    if (!row) return nullptr;
    // The lookup can fail even though the record lists the name, as drawCollection leaves refused
    // names out of the map.
    auto it = row->items.find(sticker->name);
    if (it == row->items.end()) return nullptr;
    row->item = it->second;
    grey(*row->item);  // the won sticker shows greyed until it lands
    return row;
}

std::shared_ptr<engine::Group> drawCollectionGroup(const Value& group, double width) {
    if (width <= 0) width = 0.85 * screenW();
    auto g = display::newGroup(nullptr);
    // Detached at once, so the group shows only where the caller inserts it.
    g->removeSelf();
    g->name = "collection.group";
    const auto parts = splitDots(group.get("items").asString());
    // A pack id with too few parts gives empty texts here instead of a read past the end.
    const std::string a = parts.size() > 1 ? parts[1] : "", b = parts.size() > 2 ? parts[2] : "";
    std::string text = titleOf(group.get("packTitle"));
    if (text.empty()) text = _t(a) + " - " + _t(b);
    auto title = newLabel(g.get(), text, 40, width);
    Value c = gameConf().get("textcolor");
    // Table positions start at 1. The components are fractions of 1, passed on as they are; a
    // missing one counts as 0, so no text colour at all means black.
    auto comp = [&](size_t i) {
        Value v = c.isTable() ? c.at(i) : Value();
        return v.isNumber() ? v.asNumber() : 0.0;
    };
    title->setFillColor({comp(1), comp(2), comp(3), 1});
    title->anchorY = 0;
    title->y = 0;
    double bottom = title->height();
    for (const Value& record : elementsOf(group.get("collections"))) {
        auto row = drawCollection(record, width);
        if (!row) continue;
        g->insert(row);
        row->x = 0;
        // Rows are placed by their centre. Under a title 50 high the first is at 50 + 10 + 125 =
        // 185 and ends at 310, the next at 445. A refused record leaves `bottom` alone and so
        // makes no gap.
        row->y = bottom + 10 + kPanelHeight / 2;
        bottom = row->y + kPanelHeight / 2;
    }
    return g;
}

}  // namespace app::collectionManager
