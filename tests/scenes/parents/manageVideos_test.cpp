// The downloaded-video manager: the rows of the videos stored on the device,
// the confirmation, and which file a removal takes away (the one the video
// service stores and plays, in every configuration, and nothing for an entry
// that names no plain file).
#include "scenes/parents/manageVideos.h"

#include <gtest/gtest.h>

#include "app/core/ContentManager.h"
#include "app/game/videoPlayer.h"
#include "app/ui/parents.h"
#include "engine/files.h"
#include "parentsApp.h"

namespace {

using engine::BaseDir;
using engine::Table;
using engine::TouchPhase;
using engine::Value;
using parentstest::ParentsApp;
using scenes::parents::ManageVideos;
namespace files = engine::files;

ManageVideos* manager() {
    return dynamic_cast<ManageVideos*>(engine::composer().find(ManageVideos::kName));
}

std::string textOf(const ParentsApp& a, const std::string& name) {
    auto* t = dynamic_cast<engine::Text*>(a.h->find(name).get());
    return t ? t->text() : "<none>";
}

size_t rows() {
    auto list = manager() ? manager()->listGroup() : nullptr;
    size_t n = 0;
    if (list)
        for (size_t i = 0; i < list->numChildren(); ++i)
            if (list->child(i)->name.rfind("videoRow_", 0) == 0) ++n;
    return n;
}

// Puts a file where the video service keeps the entry's video; gives its path.
std::string store(const std::string& fullid) {
    Value entry = app::contentManager().getAllVideos(false).get(fullid);
    EXPECT_TRUE(entry.isTable()) << fullid;
    auto path = app::videoPlayer().getLocalFilepath(entry);
    EXPECT_TRUE(path) << fullid;
    EXPECT_TRUE(files::writeFile(path.value_or(""), "video", app::videoPlayer().videoDir()));
    return path.value_or("");
}

// Taps the row's remove button, then the alert's button (1 "yes", 2 "cancel").
void removeRow(ParentsApp& a, const std::string& fullid, int button) {
    ASSERT_TRUE(a.press("videoRemove_" + fullid));
    ASSERT_TRUE(engine::native::alertOpen());
    ASSERT_TRUE(a.press("alertButton" + std::to_string(button)));
    EXPECT_FALSE(engine::native::alertOpen());
}

TEST(ManageVideos, WithoutStoredVideosOnlyTheEmptyTitle) {
    ParentsApp a;
    ASSERT_TRUE(a.open(ManageVideos::kName));
    EXPECT_EQ(textOf(a, "videoListTitle"), app::_t("no_downloaded_videos"));
    EXPECT_EQ(rows(), 0u);
    EXPECT_FALSE(manager()->kinetic().scrolls());
    EXPECT_TRUE(a.h->find("parentsTab_manage_videos"));
}

TEST(ManageVideos, CancelKeepsTheFileAndYesRemovesTheOnlyVideo) {
    ParentsApp a;
    const std::string file = store("videos.Tavi.v1");
    ASSERT_EQ(file, "videos/Tavi.1.en.mp4");
    ASSERT_TRUE(a.open(ManageVideos::kName));
    ASSERT_EQ(rows(), 1u);
    EXPECT_EQ(textOf(a, "videoListTitle"), app::_T("downloaded_videos"));
    EXPECT_EQ(textOf(a, "videoTitle_videos.Tavi.v1"), "Tavi clip");

    removeRow(a, "videos.Tavi.v1", 2);
    const auto& asked = engine::native::alerts().back();
    EXPECT_EQ(asked.title, app::_t("delete"));
    EXPECT_EQ(asked.message, app::_t("are_you_sure_delete_video"));
    EXPECT_EQ(asked.buttons, (std::vector<std::string>{app::_t("yes"), app::_t("cancel")}));
    EXPECT_TRUE(files::exists(file, BaseDir::Caches));
    EXPECT_EQ(rows(), 1u);

    a.h->clearLog();
    removeRow(a, "videos.Tavi.v1", 1);
    EXPECT_FALSE(files::exists(file, BaseDir::Caches));
    EXPECT_TRUE(a.h->logged("[PARENTSHOME] file removed"));
    EXPECT_EQ(rows(), 0u);
    EXPECT_EQ(textOf(a, "videoListTitle"), app::_t("no_downloaded_videos"));

    // The next visit reads the list afresh.
    ASSERT_TRUE(a.open(parentstest::kParentsHome));
    ASSERT_TRUE(a.open(ManageVideos::kName));
    EXPECT_EQ(rows(), 0u);
}

TEST(ManageVideos, TheRemovedFileIsTheOneTheVideoServiceStores) {
    {
        // No `video_id`: the file is named by the entry's id.
        ParentsApp a;
        const std::string file = store("videos.Wbk.14");
        EXPECT_EQ(file, "videos/Wbk.14.en.mp4");
        ASSERT_TRUE(a.open(ManageVideos::kName));
        removeRow(a, "videos.Wbk.14", 1);
        EXPECT_FALSE(files::exists(file, BaseDir::Caches));

        // Another configured folder: that folder's file goes, and a file of
        // the same name under "videos" stays.
        app::gameConf().set("videoPath", "films");
        const std::string films = store("videos.Tavi.v1");
        EXPECT_EQ(films, "films/Tavi.1.en.mp4");
        ASSERT_TRUE(files::writeFile("videos/Tavi.1.en.mp4", "other", BaseDir::Caches));
        ASSERT_TRUE(a.open(parentstest::kParentsHome));
        ASSERT_TRUE(a.open(ManageVideos::kName));
        ASSERT_EQ(rows(), 1u);
        removeRow(a, "videos.Tavi.v1", 1);
        EXPECT_FALSE(files::exists(films, BaseDir::Caches));
        EXPECT_TRUE(files::exists("videos/Tavi.1.en.mp4", BaseDir::Caches));
    }
    {
        // A French interface with English videos: the title in French, the
        // English file removed, the French one left alone.
        auto o = parentstest::offline();
        o.preferencesJson = R"({"primaryLanguage": "fr", "secondaryLanguage": "en"})";
        ParentsApp a(o);
        const std::string file = store("videos.Tavi.v1");
        EXPECT_EQ(file, "videos/Tavi.1.en.mp4");
        ASSERT_TRUE(files::writeFile("videos/Tavi.1.fr.mp4", "fr", BaseDir::Caches));
        ASSERT_TRUE(a.open(ManageVideos::kName));
        EXPECT_EQ(textOf(a, "videoTitle_videos.Tavi.v1"), "Clip Tavi");
        removeRow(a, "videos.Tavi.v1", 1);
        EXPECT_FALSE(files::exists(file, BaseDir::Caches));
        EXPECT_TRUE(files::exists("videos/Tavi.1.fr.mp4", BaseDir::Caches));
    }
}

TEST(ManageVideos, AnEntryThatNamesNoPlainFileRemovesNothing) {
    ParentsApp a;
    // An entry that lists no languages is listed whatever is on the device.
    Value evil(Table::make());
    evil.set("fullid", "videos.Tavi.evil");
    evil.set("type", "videos");
    evil.set("licence", "Tavi");
    evil.set("id", "x/../../keep");
    evil.set("title", Value(Table::object({{"en", "Evil"}})));
    app::contentManager().data.get("tree").get("videos").get("Tavi").set("evil", evil);
    // Where a plain join of the parts would land.
    ASSERT_TRUE(files::writeFile("keep.en.mp4", "keep", BaseDir::Caches));
    ASSERT_TRUE(a.open(ManageVideos::kName));
    ASSERT_EQ(rows(), 1u);
    a.h->clearLog();
    removeRow(a, "videos.Tavi.evil", 1);
    EXPECT_TRUE(files::exists("keep.en.mp4", BaseDir::Caches));
    EXPECT_TRUE(a.h->logged("[PARENTSHOME] file not removed because: "));
    EXPECT_FALSE(a.h->logged("file removed"));
    EXPECT_EQ(rows(), 0u) << "the row goes all the same";
}

TEST(ManageVideos, ATallListTakesEveryTouchAndKeepsScrollingAfterARemoval) {
    ParentsApp a;
    std::vector<std::string> ids;
    const Value all = app::contentManager().getAllVideos(false);
    for (const auto& [id, e] : all.asTable()->entries())
        if (ids.size() < 7) ids.push_back(id);
    for (const auto& id : ids) store(id);
    ASSERT_TRUE(a.open(ManageVideos::kName));
    ASSERT_EQ(rows(), 7u);
    auto& list = manager()->kinetic();
    ASSERT_TRUE(list.scrolls());
    ASSERT_TRUE(list.coasting());

    // Small steps too are taken: nothing under the list sees them.
    int passedOn = 0;
    auto id = engine::runtime().input().addRuntimeTouchListener([&](const engine::TouchEvent&) {
        ++passedOn;
        return false;
    });
    const double x = app::parentsUI::offsetCenter(), H = engine::display::contentHeight();
    a.h->drag({{x, 400}, {x, 398}, {x, 396}});
    EXPECT_EQ(passedOn, 0);
    engine::runtime().input().removeListener(id);

    removeRow(a, ids[0], 1);
    ASSERT_EQ(rows(), 6u);
    ASSERT_TRUE(list.scrolls()) << "still taller than the screen";
    EXPECT_TRUE(list.coasting());
    a.h->drag({{x, 600}, {x, 500}, {x, 400}, {x, 300}});
    a.h->advance(3000);
    EXPECT_DOUBLE_EQ(manager()->listGroup()->y, H - 10 - list.columnHeight())
        << "coasted to the bottom line";
    // Rows wholly off the screen are left undrawn, and drawn again once back.
    auto title = a.h->find("videoListTitle");
    EXPECT_FALSE(title->isVisible);
    a.h->drag({{x, 200}, {x, 300}, {x, 400}, {x, 500}});
    a.h->advance(3000);
    EXPECT_NEAR(manager()->listGroup()->y, 10, 0.5);
    EXPECT_TRUE(title->isVisible);
    EXPECT_EQ(list.speed(), 0);
}

}  // namespace
