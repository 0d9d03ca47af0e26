// Tour stops of the readers: the story's first two pages, the article and the
// tilt picture screen, each opened as a child would reach it.
#include "app/core/ContentManager.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "scenes/articles/basearticle.h"
#include "scenes/bookreader/article_main.h"
#include "scenes/bookreader/story_main.h"
#include "tour/tour.h"

namespace {

using scenes::bookreader::StoryMain;

StoryMain* story() { return dynamic_cast<StoryMain*>(engine::composer().find(StoryMain::kName)); }

// The current page's own button (the neighbours carry theirs too).
bool tapPageButton(app::TourContext& t, const std::string& name) {
    StoryMain* s = story();
    auto g = s ? s->group(2) : nullptr;
    return g && t.tapObject(g->group->findByName(name));
}

}  // namespace

KIDSAPP_TOUR_STOP("40-readers.story", [](app::TourContext& t) {
    if (!t.startEntry("books.Quendor.story1", StoryMain::kName)) return;
    t.frames(1500);
    t.shot("story_page1.png");
    // The first press shows the page's next text chunk; the second turns the page.
    if (!tapPageButton(t, "story.topRightIcon")) t.fail("no next button on the story's page 1");
    t.frames(800);
    tapPageButton(t, "story.topRightIcon");
    t.frames(1500);
    if (!story() || story()->currentPage() != 2) t.fail("the story did not turn to page 2");
    t.shot("story_page2.png");
});

KIDSAPP_TOUR_STOP("41-readers.article", [](app::TourContext& t) {
    if (!t.startEntry("articles.Tillow.article1", scenes::bookreader::ArticleMain::kName)) return;
    t.frames(1000);
    t.shot("article.png");
    // The article opens on its mini-game: quick taps win it and the camera moves.
    for (int i = 0; i < 7; ++i) {
        t.tapAt(600, 380);
        t.frames(100);
    }
    t.frames(3000);
    t.shot("article_explored.png");
});

KIDSAPP_TOUR_STOP("42-readers.basearticle", [](app::TourContext& t) {
    if (!t.open(scenes::articles::BaseArticle::kName)) return;
    engine::AccelerometerEvent tiltLeft;
    tiltLeft.xGravity = 0.2;
    tiltLeft.yGravity = -0.35;
    engine::runtime().dispatchAccelerometer(tiltLeft);
    t.frames(500);
    t.shot("basearticle.png");
});
