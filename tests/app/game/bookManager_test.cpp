// The book pager on the running app, with a stand-in page scene that records
// what it is opened with and answers through its callback.
#include "app/game/bookManager.h"

#include <gtest/gtest.h>

#include "app/gameConf/gameConf.h"
#include "engine/files.h"
#include "engine/scene.h"
#include "support/appHarness.h"

namespace {

using engine::Table;
using engine::Value;

// The composer builds the scene through a factory, so a test has no direct hold on it. The shared
// list and pointer below give access to the parameters of each opening and to the live instance.
class PageStandIn : public engine::Scene {
  public:
    void create(const engine::SceneEvent& e) override {
        params_ = e.params;
        opened().push_back(e.params);
        current() = this;
    }
    void destroy(const engine::SceneEvent&) override {
        // The pointer is cleared only by the scene it points to, so a newer page scene created
        // before an older one is destroyed stays reachable.
        if (current() == this) current() = nullptr;
    }
    // What the reader's move gives back (the page to hold ready next).
    Value answer(const std::string& status) {
        // The callback comes from the book manager in the scene's parameters. Calling it plays the
        // part of the reader's move, and the result is page data or nil.
        return params_.get("callback").call({Value(status)});
    }
    Value params_;
    static std::vector<Value>& opened() {
        static std::vector<Value> v;
        return v;
    }
    // A reference to the pointer is returned so that create and destroy can assign to it.
    static PageStandIn*& current() {
        static PageStandIn* p = nullptr;
        return p;
    }
};

// The comma expression runs the registration during static initialization, before any test starts;
// the constant itself is only there to make that happen.
const bool registered = (engine::registerScene(app::BookManager::kPageScene,
                                               [] { return std::make_unique<PageStandIn>(); }),
                         true);

class BookPager : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::AppOptions o;
        o.preferencesJson = R"({"primaryLanguage": "en", "secondaryLanguage": "en"})";
        h = std::make_unique<testsupport::AppHarness>(o);
        ASSERT_TRUE(h->runUntil(
            [] { return engine::composer().currentName() == app::gameConfLoader().HOMESCREEN(); }));
        // The list outlives each test, so openings from an earlier one are dropped before the book
        // is started.
        PageStandIn::opened().clear();
        // The two text files differ on purpose: English has three pages and French only the first,
        // so the text found tells which file was read.
        engine::files::writeFile("books/b1/en.json",
                                 R"({"page_1": "One", "page_2": "Two", "page_3": "Three"})",
                                 engine::BaseDir::Documents);
        engine::files::writeFile("books/b1/fr.json", R"({"page_1": "Un"})",
                                 engine::BaseDir::Documents);
    }
    // The pages table starts empty, so paths are derived from the prefix and the extensions unless
    // a test adds a page record of its own.
    static Value book(int pages, Value languages = Value(Table::array({"en"}))) {
        return Value(Table::object({{"path", "books/b1"},
                                    {"languages", languages},
                                    {"pageNb", pages},
                                    {"pages", Value(Table::make())},
                                    {"prefix", "p"},
                                    {"img", "jpg"},
                                    {"audio", "mp3"}}));
    }
    // Starts the book and gives the page scene once it is shown.
    PageStandIn* start(const Value& b) {
        // A null result means the page scene did not become current within the 600 advanced, so
        // callers assert on it.
        app::bookManager().start(b);
        h->advance(600);
        return engine::composer().currentName() == app::BookManager::kPageScene
                   ? PageStandIn::current()
                   : nullptr;
    }
    std::unique_ptr<testsupport::AppHarness> h;
};

TEST_F(BookPager, PagePathsAndTexts) {
    Value b = book(9);
    // Page records are keyed by the page number as a string, "2" and not 2.
    b.get("pages").set("2",
                       Value(Table::object({{"img", "own.png"},
                                            {"banner", "band.png"},
                                            {"audio", Value(Table::object({{"fr", "voice.ogg"}}))},
                                            {"text", Value(Table::object({{"fr", "Deux"}}))}})));
    app::BookManager& m = app::bookManager();
    // The data and texts are set by hand, so getPage can be checked without opening a scene. The
    // texts are loaded after the data is set because loadLoc takes the folder from the book's
    // path.
    m.data = b;
    m.loc = m.loadLoc("en");
    Value p7 = m.getPage(7);
    ASSERT_TRUE(p7.isTable());
    // The file name is the prefix and the page number padded to two digits: "p" and 7 give "p07",
    // then the book's image extension.
    EXPECT_EQ(p7.get("imgPath").asString(), "books/b1/img/p07.jpg");
    EXPECT_EQ(p7.get("audioPath").asString(), "books/b1/mp3/fr/p07.mp3");
    EXPECT_EQ(p7.get("bannerPath").asString(), "books/b1/img/Masques_01.png");
    EXPECT_EQ(p7.get("id").asNumber(), 7);
    // A page before the last has no lastPage key at all, so readers must treat nil as false.
    EXPECT_TRUE(p7.get("lastPage").isNil());
    EXPECT_TRUE(p7.get("text").get("fr").isNil()) << "no text in either place";
    EXPECT_TRUE(m.getPage(9).get("lastPage").asBool());
    EXPECT_TRUE(m.getPage(10).isNil()) << "above the page count";

    Value p2 = m.getPage(2);
    // A page's own file name replaces the derived one whole, extension included: own.png instead
    // of p02.jpg.
    EXPECT_EQ(p2.get("imgPath").asString(), "books/b1/img/own.png");
    EXPECT_EQ(p2.get("bannerPath").asString(), "books/b1/img/band.png");
    EXPECT_EQ(p2.get("audioPath").asString(), "books/b1/mp3/fr/voice.ogg");
    EXPECT_EQ(p2.get("text").get("fr").asString(), "Deux") << "the page's own text wins";
    EXPECT_EQ(b.get("pages").get("2").get("imgPath").asString(), "books/b1/img/own.png")
        << "the book's page record is completed in place";
    // An English book reads en.json but stores its text under "fr".
    EXPECT_EQ(m.getPage(3).get("text").get("fr").asString(), "Three");
    EXPECT_TRUE(m.loadLoc("de").isNil());
}

TEST_F(BookPager, ThreePagesForwardAndBack) {
    auto* scene = start(book(3));
    ASSERT_TRUE(scene);
    ASSERT_EQ(PageStandIn::opened().size(), 1u);
    const Value first = PageStandIn::opened()[0];
    EXPECT_EQ(first.get("data").get("id").asNumber(), 1);
    EXPECT_EQ(first.get("data").get("text").get("fr").asString(), "One");
    EXPECT_EQ(first.get("nextdata").get("id").asNumber(), 2);
    EXPECT_TRUE(first.get("callback").isFunction());
    EXPECT_EQ(app::bookManager().page, 1);

    // The move is from page 1 to 2, and the answer is the page after the new one, so the scene can
    // hold page 3 ready.
    Value next = scene->answer("pageDone");  // now on page 2
    EXPECT_EQ(next.get("id").asNumber(), 3);
    EXPECT_TRUE(next.get("lastPage").asBool());
    EXPECT_TRUE(scene->answer("pageDone").isNil()) << "page 3 is the last";
    EXPECT_EQ(app::bookManager().page, 3);

    Value back = scene->answer("back");  // page 3 -> 2: page 1 held ready
    EXPECT_EQ(back.get("id").asNumber(), 1);
    EXPECT_EQ(app::bookManager().page, 2);
    // Page 1 has nothing before it, so there is no page to hold ready and the answer is nil.
    EXPECT_TRUE(scene->answer("back").isNil());  // page 2 -> 1
    EXPECT_EQ(app::bookManager().page, 1);
    EXPECT_TRUE(scene->answer("back").isNil());
    EXPECT_EQ(app::bookManager().page, 1) << "never below the first page";
    // A status that is neither "pageDone" nor "back" leaves the page where it is.
    EXPECT_TRUE(scene->answer("skip").isNil());
    EXPECT_EQ(app::bookManager().page, 1);

    // Past the last page the count goes on, and back counts down from there.
    for (int i = 0; i < 4; ++i) scene->answer("pageDone");
    // Four moves from page 1 give 1 + 4 = 5 in a book of three pages.
    EXPECT_EQ(app::bookManager().page, 5);
    // Back goes from 5 to 4, and the page before that is 3, which exists and is returned.
    EXPECT_EQ(scene->answer("back").get("id").asNumber(), 3);
}

TEST_F(BookPager, OnePageBookAndMissingTexts) {
    // With an empty language list the French file is read, and a single page is both first and
    // last, so no next page is handed over.
    ASSERT_TRUE(start(book(1, Value(Table::make()))));
    const Value p = PageStandIn::opened().back();
    EXPECT_TRUE(p.get("data").isTable());
    EXPECT_TRUE(p.get("nextdata").isNil());
    EXPECT_TRUE(p.get("data").get("lastPage").asBool());
    EXPECT_EQ(p.get("data").get("text").get("fr").asString(), "Un") << "no languages: fr.json";

    Value gone = book(2);
    gone.set("path", "books/none");
    app::bookManager().start(gone);
    // loadLoc gives nil for a missing file, but start leaves an empty table in loc, so getPage can
    // still look up texts and find none.
    EXPECT_TRUE(app::bookManager().loc.isTable());
    EXPECT_EQ(app::bookManager().loc.asTable()->keyCount(), 0u) << "no text file: empty";
    EXPECT_TRUE(app::bookManager().getPage(1).get("text").get("fr").isNil());

    Value outside = book(2);
    // The path climbs out of the books folder with "..", so loadLoc must refuse it with a log line
    // and return nil.
    outside.set("path", "../books/b1");
    // The log is cleared so that the refusal found below can only come from this call.
    h->clearLog();
    app::bookManager().data = outside;
    EXPECT_TRUE(app::bookManager().loadLoc("en").isNil());
    EXPECT_TRUE(h->logged("refusing the text file"));
}

}  // namespace
