// The colour-sample tool over the sample words: a scripted read-back that sees
// what the screen shows when asked (the mask where it is opaque, else the
// background) and answers later, often after the pass has moved on; the files
// written, an opaque mask's null, and the nameless padded records skipped.
#include "scenes/canvas/canvassample.h"

#include <deque>
#include <map>

#include "canvas_fixture.h"
#include "engine/files.h"
#include "engine/texture.h"

namespace {

using engine::BaseDir;
using engine::Color;
using engine::Value;
using scenes::canvas::CanvasSample;

class ColourSample : public testsupport::CanvasApp {
  protected:
    void TearDown() override {
        CanvasSample::setSampler(nullptr);
        CanvasApp::TearDown();
    }

    struct Pending {
        double due;
        Color c;
        std::function<void(Color)> answer;
        int askedIn;
    };

    // Alpha of the shown mask's pixel (its texture decoded once per mask).
    double maskAlpha(const CanvasSample& s, double x, double y) {
        if (!s.mask) return 0;
        const std::string key = s.word;
        if (!masks_.count(key)) {
            auto sel = engine::textures::loadForDisplay(
                "content/words/Fimbo/" + key + "/draw/masque_dessin.png", BaseDir::Resources);
            masks_[key] = sel.texture;
        }
        const auto& t = masks_[key];
        if (!t || x < 0 || y < 0 || x >= t->width() || y >= t->height()) return 0;
        return double(t->pixel(int(x), int(y)) >> 24) / 255;
    }

    void script(CanvasSample*& scene) {
        CanvasSample::setSampler([this, &scene](double x, double y, std::function<void(Color)> cb) {
            // What the screen shows now: the background through the mask's holes.
            const double a = maskAlpha(*scene, x, y);
            const Color bg = scene->background->fill.color;
            const Color c = a > 0.5 ? Color{0.1, 0.1, 0.12} : bg;
            // Answered 12 ms later: a pass's last answers land in the next one.
            queue_.push_back({engine::runtime().now() + 12, c, std::move(cb), scene->pass});
        });
    }

    // Frames, delivering the answers that are due.
    void run(double ms, const CanvasSample& s) {
        const double until = engine::runtime().now() + ms;
        while (engine::runtime().now() < until && !s.finished) {
            app->frames(1);
            while (!queue_.empty() && queue_.front().due <= engine::runtime().now()) {
                Pending p = std::move(queue_.front());
                queue_.pop_front();
                if (p.askedIn != s.pass) ++lateAcrossPasses;
                p.answer(p.c);
            }
        }
    }

    std::deque<Pending> queue_;
    std::map<std::string, std::shared_ptr<engine::Texture>> masks_;
    int lateAcrossPasses = 0;
};

TEST_F(ColourSample, EachNamedWordGetsItsOutlineAnOpaqueMaskNullAndNamelessRecordsNothing) {
    CanvasSample* s = nullptr;
    script(s);
    s = open<CanvasSample>(CanvasSample::kName);
    ASSERT_NE(s, nullptr);
    run(4000000, *s);
    ASSERT_TRUE(s->finished);
    EXPECT_GT(lateAcrossPasses, 0);

    // The records are taken from the end of the list; the padded copies of the
    // six words carry no name and write nothing.
    Value words = app::wordManager().getWords(26);
    std::vector<std::string> expected;
    for (size_t i = words.size(); i >= 1; --i) {
        const Value n = words.at(i).get("name");
        // A word without a drawing mask is skipped too.
        if (n.isString() &&
            engine::files::exists(words.at(i).get("dir").asString() + "draw/masque_dessin.png",
                                  BaseDir::Resources))
            expected.push_back(CanvasSample::outputName(n.strRef()));
    }
    EXPECT_EQ(s->written, expected);
    EXPECT_GE(s->written.size(), 6u);
    EXPECT_TRUE(app->logged("skipping a word record without a plain name"));
    EXPECT_FALSE(engine::files::exists("outline_.json", BaseDir::Documents));

    for (const char* word : {"duck", "apple", "fish"}) {
        SCOPED_TRACE(word);
        auto text = engine::files::readFile(CanvasSample::outputName(word), BaseDir::Documents);
        ASSERT_TRUE(text);
        Value pts = engine::parseJson(*text);
        if (std::string(word) == "fish") {  // its mask is opaque all over
            EXPECT_TRUE(pts.isNil()) << *text;
            continue;
        }
        ASSERT_GT(pts.size(), 500u);
        // Every point lies in a hole of the mask, 10 apart on the fine grid.
        auto sel = engine::textures::loadForDisplay(
            "content/words/Fimbo/" + std::string(word) + "/draw/masque_dessin.png",
            BaseDir::Resources);
        ASSERT_TRUE(sel.texture);
        const double x0 = pts.at(1).get("x").asNumber(), y0 = pts.at(1).get("y").asNumber();
        for (size_t i = 1; i <= pts.size(); ++i) {
            const double x = pts.at(i).get("x").asNumber(), y = pts.at(i).get("y").asNumber();
            ASSERT_LT(sel.texture->pixel(int(x), int(y)) >> 24, 128u) << x << "," << y;
            ASSERT_EQ(std::fmod(x - x0, 10), 0) << x;
            ASSERT_EQ(std::fmod(y - y0, 10), 0) << y;
        }
    }
}

TEST_F(ColourSample, AnAnswerIsJudgedByTheColourOfThePassItArrivesIn) {
    std::vector<std::function<void(Color)>> held;
    CanvasSample::setSampler(
        [&](double, double, std::function<void(Color)> cb) { held.push_back(std::move(cb)); });
    auto* s = open<CanvasSample>(CanvasSample::kName);
    ASSERT_NE(s, nullptr);
    app->advance(CanvasSample::kStartDelayMs + 100);
    ASSERT_EQ(s->pass, 1);
    ASSERT_GE(held.size(), 2u);
    // Yellow in pass 1 matches; magenta does not, and is not recorded.
    held[0](Color{1, 1, 0});
    held[1](Color{1, 0, 1});
    EXPECT_EQ(s->valid[1].size(), 1u);
    park();
    // Answers arriving once the screen is gone are dropped (no use of the old screen).
    held[2](Color{1, 1, 0});
    EXPECT_FALSE(engine::composer().isLoaded(CanvasSample::kName));
}

}  // namespace
