// The magazine list as the sample product's home (branch "magazine"): the
// table of every entry, the category column and header, the drifting sky.
#include "scenes/licences/magazine.h"

#include <gtest/gtest.h>

#include "browseApp.h"
#include "engine/texture.h"

namespace {

using browsetest::BrowseApp;
using engine::Table;
using engine::Value;
using scenes::home::Magazine;
namespace display = engine::display;

struct MagazineApp : BrowseApp {
    MagazineApp() : BrowseApp(browsetest::offline({"magazine"})) {}
    Magazine* mag() { return scene<Magazine>(Magazine::kName); }
    // Direct children of the screen's view by name.
    int count(const std::string& name) {
        int n = 0;
        for (auto& c : mag()->view->children()) n += c->name == name;
        return n;
    }
    std::vector<std::string> buttons() {
        std::vector<std::string> out;
        for (auto& c : mag()->column->children()) out.push_back(c->name);
        return out;
    }
    std::string headerPicture() {
        auto* img = dynamic_cast<engine::Image*>(mag()->header.get());
        return img && img->texture() ? img->texture()->key() : "";
    }
};

TEST(MagazineList, CategoriesNarrowAndWidenTheTableUnderTheirHeader) {
    MagazineApp a;
    ASSERT_EQ(a.home, Magazine::kName);
    auto* m = a.mag();
    ASSERT_TRUE(m);
    const auto all = app::contentManager().getSortedActivities("all", "all");
    EXPECT_EQ(m->table->getNumRows(), int(all.size()));
    EXPECT_GT(all.size(), 40u);  // books and articles too, in magazine mode
    EXPECT_EQ(a.buttons(), (std::vector<std::string>{"category.videos", "category.games",
                                                     "category.histoires", "category.news"}));
    EXPECT_TRUE(m->halo);
    EXPECT_NE(a.headerPicture().find("home/title_header.png"), std::string::npos);
    // The column: 10 from the left edge, centred vertically, above the table.
    auto b = m->column->contentBounds();
    EXPECT_NEAR(b.xMin, 10, 0.5);
    EXPECT_NEAR((b.yMin + b.yMax) / 2, display::contentHeight() / 2, 0.5);

    // "histoires" is no content type: an empty table under its own header.
    a.tapObject(a.h->find("category.histoires"));
    EXPECT_EQ(m->category, "histoires");
    EXPECT_EQ(m->table->getNumRows(), 0);
    EXPECT_FALSE(m->halo);
    EXPECT_NE(a.headerPicture().find("rubriques/header_histoires.png"), std::string::npos);
    EXPECT_EQ(a.buttons(), std::vector<std::string>{"category.all"});

    a.tapObject(a.h->find("category.all"));
    a.tapObject(a.h->find("category.news"));
    EXPECT_EQ(m->table->getNumRows(), 5);
    // Two changes leave one column, one table and one header.
    EXPECT_EQ(a.count("categoryColumn"), 1);
    EXPECT_EQ(a.count("magazineTable"), 1);
    EXPECT_EQ(a.count("magazineHeader"), 1);
    EXPECT_EQ(m->clouds.size(), 6u);

    // A row's tile starts its entry; the highest news comes first.
    auto* first = m->table->row(1);
    ASSERT_TRUE(first && first->view);
    auto tile = first->view->findByName("tile.news.img.10");
    ASSERT_TRUE(tile);
    a.press(tile);
    EXPECT_TRUE(a.waitFor("scenes.image.image"));
}

TEST(MagazineList, RowsShowTheirTitleOrNoneWhateverTheirRightsAndTheSkyDrifts) {
    MagazineApp a;
    auto* m = a.mag();
    // An entry without an English title.
    Value tree = app::contentManager().data.get("tree").get("videos").get("Wbk");
    Value e = tree.get("12");
    ASSERT_TRUE(e.isTable());
    Value fr(Table::make());
    fr.set("fr", "Seulement en français");
    e.set("title", fr);
    // Far above the app's version: the list keeps it all the same.
    Value rights(Table::make());
    rights.set("version", 99);
    e.set("rights", rights);
    a.tapObject(a.h->find("category.videos"));
    std::string shown;
    for (int i = 1; i <= m->table->getNumRows(); ++i) {
        auto* r = m->table->row(i);
        if (r->params.get("fullid").asString() != "videos.Wbk.12") continue;
        m->table->scrollToIndex(i);
        a.h->frames(2);
        ASSERT_TRUE(r->view);
        auto* t = dynamic_cast<engine::Text*>(r->view->findByName("rowTitle").get());
        ASSERT_TRUE(t);
        shown = t->text();
    }
    EXPECT_EQ(shown, "none");

    // A cloud past the right edge comes back from the left at the same height.
    auto c = m->clouds[0];
    const double half = c->width() / 2, y = c->y;
    c->x = display::contentWidth() + half - 0.1;
    a.h->frames(1);
    EXPECT_DOUBLE_EQ(c->x, -half);
    EXPECT_DOUBLE_EQ(c->y, y);
    // The balloon follows its slow swing.
    const double bx = m->balloon->x, by = m->balloon->y;
    const long long n = Magazine::frameCount;
    a.h->frames(1);
    EXPECT_NEAR(m->balloon->x - bx, std::cos(double(n + 1) / 720) / 2, 1e-9);
    EXPECT_NEAR(m->balloon->y - by, std::cos(double(n + 1) / 180) / 8, 1e-9);
}

TEST(MagazineList, WithoutEntriesTheSkyButtonsAndHeaderStillShow) {
    MagazineApp a;
    for (const char* t : {"videos", "games", "news", "books", "articles"})
        app::contentManager().data.get("tree").set(t, Value(Table::make()));
    a.h->clearLog();
    ASSERT_TRUE(a.open("scenes.licences.activities"));
    EXPECT_TRUE(a.h->logged("[MAG] exit"));
    ASSERT_TRUE(a.open(a.home));
    auto* m = a.mag();
    EXPECT_EQ(m->table->getNumRows(), 0);
    EXPECT_TRUE(m->background && m->balloon && m->header && m->halo);
    EXPECT_EQ(a.buttons().size(), 4u);
    EXPECT_EQ(m->clouds.size(), 6u);
    EXPECT_TRUE(a.h->logged("[MAG] enter"));
}

}  // namespace
