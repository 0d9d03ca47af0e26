// Sticker collections on the sample product: a row's layout and greying (grey
// stickers still show their pictures), the
// row of a won sticker, a group with its title, and what content may not name.
#include "app/ui/collectionManager.h"

#include "app/Languages/translations.h"
#include "app/game/game_fixture.h"
#include "corelib/net/netCore.h"
#include "corelib/tools/audioManager.h"
#include "engine/renderer.h"

namespace {

namespace cm = app::collectionManager;
using engine::Table;
using engine::Value;

// Builds a collection as the content gives it. The items are bare names such as "apple", relative
// to the itemset, whereas own() takes full ids such as "items.Quendor.pack1.ball".
Value record(const std::string& itemset, std::initializer_list<Value> items) {
    Value r(Table::make());
    r.set("itemset", itemset);
    r.set("name", Value(Table::object({{"en", "my set"}, {"fr", "mon lot"}})));
    r.set("items", Value(Table::array(items)));
    return r;
}

// Goes through userReceived, so ownership is set as part of a whole user record; the ids given are
// that record's full list of items.
void own(std::initializer_list<Value> ids) {
    Value user(Table::make());
    user.set("items", Value(Table::array(ids)));
    corelib::netCore().userReceived(user);
}

// Content bounds are screen coordinates, so the result holds whatever the object's anchor or its
// parent's position, once the row is on the stage.
double centreX(const engine::DisplayObject& o) {
    auto b = o.contentBounds();
    return (b.xMin + b.xMax) / 2;
}

// Looks at direct children only and returns the first text found, or an empty string when the item
// has no label.
std::string labelOf(const cm::CollectionItem& item) {
    for (const auto& c : item.children())
        if (auto* t = dynamic_cast<engine::Text*>(c.get())) return t->text();
    return "";
}

using Collections = GameFixture;

TEST_F(Collections, ARowGreysWhatIsNotOwnedAndCentresItsItems) {
    own({"items.Quendor.pack1.ball"});
    auto row = cm::drawCollection(record("items.Quendor.pack1", {"apple", "ball", "zebra", "cat",
                                                                 "duck", "egg", "fish", "hat"}),
                                  1000);
    ASSERT_TRUE(row);
    // The row is put on the stage and placed before anything is measured; its x of 600 is the
    // centre expected further down.
    engine::display::stage().insert(row);
    row->x = 600;
    row->y = 400;
    ASSERT_EQ(row->items.size(), 8u);
    EXPECT_FALSE(row->items.at("ball")->effected);
    // An empty filter is what leaves a picture in colour; greying sets one.
    EXPECT_FALSE(row->items.at("ball")->img->filter.has_value());
    const auto& apple = *row->items.at("apple");
    EXPECT_TRUE(apple.effected);
    ASSERT_TRUE(apple.img->filter.has_value());
    EXPECT_EQ(apple.img->filter->name, "filter.custom.delight");
    EXPECT_EQ(apple.img->filter->params.at("filter1.intensity"), 1);
    EXPECT_EQ(apple.img->filter->params.at("filter2.intensity"), cm::kGreyLighten);
    EXPECT_NEAR(apple.img->contentBounds().width(), 125, 0.5);
    EXPECT_EQ(labelOf(apple), "Apple");
    // A name without text shows its key; one without picture a blank, greyed too.
    EXPECT_EQ(labelOf(*row->items.at("zebra")), "&zebra");
    // The fallback is a drawn shape in the same img field, so greying applies to it as to a
    // picture.
    EXPECT_EQ(row->items.at("zebra")->img->typeName(), std::string("roundedRect"));
    EXPECT_TRUE(row->items.at("zebra")->effected);
    // Eight items, 150 apart, centred on the panel: wider than its 1000 px.
    const double first = centreX(*row->items.at("apple")), last = centreX(*row->items.at("hat"));
    // Eight items leave seven gaps, 1050 px between the outer centres; around 600 these are at 75
    // and 1125.
    EXPECT_NEAR(last - first, 7 * 150, 0.5);
    EXPECT_NEAR((first + last) / 2, 600, 0.5);
    // The first picture's left edge is at 75 - 62.5 = 12.5 while the panel's is at 100: items keep
    // their spacing and overflow instead of being squeezed.
    EXPECT_LT(first - 125 / 2.0, 600 - 1000 / 2.0);
}

TEST_F(Collections, AStickerNotOwnedIsGreyButStillShowsItsPicture) {
    auto row = cm::drawCollection(record("items.Quendor.pack1", {"apple", "ball", "cat"}), 1000);
    ASSERT_TRUE(row);
    engine::display::stage().insert(row);
    row->x = 600;
    row->y = 400;
    // The lightness of points across each picture, greyed and then in colour.
    auto lightness = [](const cm::CollectionItem& item) {
        // Each call renders afresh, so that a filter changed between two calls shows in the
        // pixels.
        engine::Renderer r;
        r.render();
        const auto b = item.img->contentBounds();
        std::vector<double> out;
        // Samples a 9 by 9 grid from 0.1 to 0.9. The bound of 0.95 lies between two steps, so
        // rounding in the repeated additions cannot add or lose a row.
        for (double fy = 0.1; fy < 0.95; fy += 0.1)
            for (double fx = 0.1; fx < 0.95; fx += 0.1) {
                const auto c = r.contentPixel(b.xMin + fx * b.width(), b.yMin + fy * b.height());
                // Weights for perceived brightness, green counting most; they sum to 1, so the
                // result stays in the range of the channels.
                out.push_back(0.299 * c.r + 0.587 * c.g + 0.114 * c.b);
            }
        return out;
    };
    // Returns the mean and the standard deviation. The mean needs its own full pass before the
    // deviations can be taken from it.
    auto spread = [](const std::vector<double>& v) {
        double mean = 0, var = 0;
        for (double x : v) mean += x / double(v.size());
        for (double x : v) var += (x - mean) * (x - mean) / double(v.size());
        return std::pair{mean, std::sqrt(var)};
    };
    for (const char* name : {"apple", "ball", "cat"}) {
        SCOPED_TRACE(name);
        auto& item = *row->items.at(name);
        ASSERT_TRUE(item.effected);
        const auto [greyMean, greySpread] = spread(lightness(item));
        // The same picture is measured with and without its filter, so the comparison does not
        // depend on its content; the filter is put back afterwards.
        auto filter = item.img->filter;
        item.img->filter.reset();
        const auto [mean, colourSpread] = spread(lightness(item));
        item.img->filter = filter;
        // Its lights and darks are kept, only a little lighter: not washed to white.
        EXPECT_GT(greySpread, 0.6 * colourSpread);
        // The limit is relative but capped: a picture of mean 0.5 may reach 0.7, one of mean 0.8
        // only 0.9.
        EXPECT_LT(greyMean, std::min(0.9, mean + 0.2));
    }
}

TEST_F(Collections, ContentCannotNameAPathOutsideItsPack) {
    // A bad itemset refuses the whole row: here a slash in it, a missing pack, then a first part
    // other than "items".
    EXPECT_EQ(cm::drawCollection(record("items.Quendor/../..", {"apple"})), nullptr);
    EXPECT_EQ(cm::drawCollection(record("items.Quendor", {"apple"})), nullptr);
    EXPECT_EQ(cm::drawCollection(record("games.Quendor.pack1", {"apple"})), nullptr);
    // Bad item names, in contrast, are dropped one by one and the row survives: of the seven
    // given, five go.
    auto row = cm::drawCollection(
        record("items.Quendor.pack1", {"../../../conf/core", "a/b", ".hidden", "a.b", "", "cat",
                                       "p\xc3\xaa"
                                       "che"}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->items.size(), 2u);  // cat, and the accented name
    // The literal is split because a hex escape takes every hex digit after it, and the "c" of
    // "che" would be read as part of \xaa.
    EXPECT_TRUE(
        row->items.count("p\xc3\xaa"
                         "che"));

    struct Case {
        const char* id;
        bool ok;
    };
    // A valid id has exactly four non-empty parts, the first being "items" in lower case. Accented
    // UTF-8 letters pass; backslashes and control characters, 0x7f included, do not.
    for (const Case& c : {Case{"items.Quendor.pack1.apple", true},
                          {"items.Q.p.\xc3\xa9t\xc3\xa9", true},
                          {"items.Quendor.pack1", false},
                          {"items.a.b.c.d", false},
                          {"items..pack1.apple", false},
                          {"items.Quendor.pack1.", false},
                          {"Items.Quendor.pack1.apple", false},
                          {"items.Quendor.pa\\ck1.apple", false},
                          {"items.Quendor.pack1.ap\nple", false},
                          {"items.Quendor.pack1.a\x7f", false}}) {
        EXPECT_EQ(cm::parseStickerId(c.id).has_value(), c.ok) << c.id;
    }
    // Names past the length limit are no names, in any part of the id.
    for (size_t n : {size_t(128), size_t(129), size_t(300), size_t(100000)}) {
        const std::string name(n, 'a');
        SCOPED_TRACE(n);
        // The limit is inclusive: 128 passes and 129 fails, for the last part here and for the
        // second one below.
        EXPECT_EQ(cm::parseStickerId("items.Quendor.pack1." + name).has_value(), n <= 128);
        EXPECT_EQ(cm::parseStickerId("items." + name + ".pack1.apple").has_value(), n <= 128);
    }
}

TEST_F(Collections, TheWonStickersRowIsTheFirstThatListsItAndGreysItThoughOwned) {
    // Both stickers are owned, so the grey seen below comes from being the won sticker and not
    // from ownership.
    own({"items.Quendor.pack1.apple", "items.Quendor.pack1.kite"});
    auto row = cm::drawItemCollection("items.Quendor.pack1.apple");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->items.size(), 5u);  // "First stickers" lists it first
    // The won sticker is the very object held in items, not a second one drawn over it.
    ASSERT_EQ(row->item, row->items.at("apple"));
    EXPECT_TRUE(row->item->effected);
    auto kite = cm::drawItemCollection("items.Quendor.pack1.kite");
    ASSERT_TRUE(kite);
    EXPECT_EQ(kite->items.size(), 8u);
    EXPECT_TRUE(kite->item->effected);
    // No width is passed to drawItemCollection; it takes 85% of the content width itself.
    EXPECT_NEAR(kite->panelWidth, 0.85 * engine::display::contentWidth(), 1e-9);
    EXPECT_TRUE(
        h->logged("[COLLECTIONS MGR] getting collection for item items.Quendor.pack1.kite"));

    EXPECT_EQ(cm::drawItemCollection("items.Tillow.pack1.apple"), nullptr);  // no collection
    // A well-formed id that no collection lists gives no row, just like the malformed one after
    // it.
    EXPECT_EQ(cm::drawItemCollection("items.Quendor.pack1.zebra"), nullptr);
    EXPECT_EQ(cm::drawItemCollection("items.Quendor.pack1/../x"), nullptr);
}

TEST_F(Collections, AGroupHasItsPackTitleAndItsRowsTenApart) {
    // Stays a non-table if no group matches, which the assertion below catches before anything is
    // drawn.
    Value group;
    for (const Value& g : cm::collectionGroups())
        if (g.get("items").asString() == "items.Rix.pack1") group = g;
    ASSERT_TRUE(group.isTable());
    auto g = cm::drawCollectionGroup(group);
    ASSERT_TRUE(g);
    // Plain pointers suffice because g owns the children until the test ends.
    std::vector<engine::DisplayObject*> rows;
    engine::Text* title = nullptr;
    for (const auto& c : g->children()) {
        if (c->name == "collection.row") rows.push_back(c.get());
        // Only the group's direct children are visited, so the stickers' labels, deeper inside the
        // rows, cannot be taken for the title.
        if (auto* t = dynamic_cast<engine::Text*>(c.get())) title = t;
    }
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Rix - First pack");
    EXPECT_NEAR(title->tint().r, 0.01171875, 1e-6);
    EXPECT_NEAR(title->tint().b, 0.53125, 1e-6);
    ASSERT_EQ(rows.size(), 2u);
    // A row's y is its middle, so half the panel's height is taken off to reach its top edge, 10
    // px under the title.
    EXPECT_NEAR(rows[0]->y - cm::kPanelHeight / 2, title->height() + 10, 1e-6);
    EXPECT_NEAR(rows[1]->y - rows[0]->y, cm::kPanelHeight + 10, 1e-6);
}

TEST_F(Collections, ATapOnAStickerSaysItsWord) {
    auto row = cm::drawCollection(record("items.Quendor.pack1", {"cat", "duck"}));
    engine::display::stage().insert(row);
    row->x = 600;
    row->y = 400;
    const std::string word = "content/loc/common/en/cat.mp3";
    EXPECT_EQ(row->items.at("cat")->word, word);
    auto b = row->items.at("cat")->contentBounds();
    // The tap goes to screen coordinates, through the normal touch path, so the row must be on the
    // stage and placed.
    h->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    EXPECT_TRUE(corelib::audioManager().hasBeenRequested(word));
    // The neighbour stays silent, which shows that the word belongs to the sticker touched and not
    // to the row.
    EXPECT_FALSE(corelib::audioManager().hasBeenRequested("content/loc/common/en/duck.mp3"));
}

}  // namespace
