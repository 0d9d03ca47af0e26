// The jigsaw on the sample product: the pieces assembled into the picture, the
// scatter to the bands with every piece whole on the screen, the snap
// tolerance and its burst over the piece, placed pieces staying put, touches
// during the countdown left alone, the win, and entries it cannot be built from.
#include "scenes/games/puzzle.h"

#include "app/core/imageManager.h"
#include "corelib/ui/commonUi.h"
#include "engine/audio.h"
#include "engine/renderer.h"
#include "games_fixture.h"

namespace {

using engine::Point;
using engine::TouchPhase;
using engine::Value;
using scenes::Puzzle;

class PuzzleGame : public PhysicsGames {
  protected:
    // Opens the jigsaw from the home (a scene opened again while shown is not rebuilt).
    Puzzle* openPuzzle(const Value& data) {
        if (engine::composer().currentName() == Puzzle::kName) {
            engine::composer().gotoScene(app::gameConfLoader().HOMESCREEN());
            h->frames(2);
        }
        return open<Puzzle>(Puzzle::kName, data);
    }

    // The entry as the content manager hands it over: with a picture of the
    // series' bank as its imageData.
    static Value game(const std::string& fullid) {
        Value e = entry(fullid);
        e.set("imageData",
              app::imageManager().getRandomDownloadedImageData(e.get("licence").asString()));
        return e;
    }

    // Past the 200 ms, the countdown (input opens 1000 ms after the scatter)
    // and the scatter's last flight.
    void toPlay(Puzzle& p) {
        h->advance(200 + 4000 + 100.0 * p.nbPieces + 800);
        ASSERT_TRUE(p.frame->canPlay);
    }

    void touch(TouchPhase ph, Point at) {
        engine::runtime().input().touch(ph, 0, at.x, at.y);
        h->frames(1);
    }

    // Drags a piece by a whole-unit move from a point where it is on top;
    // false when it is covered everywhere.
    bool dragBy(Puzzle::Piece& piece, double dx, double dy) {
        Point at;
        if (!grip(piece, at)) return false;
        touch(TouchPhase::Began, at);
        for (int k = 1; k <= 4; ++k)
            touch(TouchPhase::Moved, {at.x + dx * k / 4, at.y + dy * k / 4});
        touch(TouchPhase::Ended, {at.x + dx, at.y + dy});
        return true;
    }
    // Sets the piece on whole units first, so that the distance to its place is exact.
    bool dragToPlace(Puzzle& p, Puzzle::Piece& piece, double offX = 0, double offY = 0) {
        piece.group->x = std::round(piece.group->x);
        piece.group->y = std::round(piece.group->y);
        return dragBy(piece, p.centreX + offX - piece.group->x, p.centreY + offY - piece.group->y);
    }

    // Places every piece, the uncovered ones first; false when some piece
    // could not be reached.
    bool placeAll(Puzzle& p) {
        for (int round = 0; round < 40; ++round) {
            bool left = false;
            for (auto& piece : p.pieceArray) {
                if (piece->isPlaced) continue;
                left = true;
                Point at;
                if (grip(*piece, at)) {
                    if (!dragToPlace(p, *piece)) return false;
                    h->advance(1300);
                }
            }
            if (!left) return true;
        }
        return false;
    }

    static bool winPlaying() {
        for (int ch = 1; ch <= engine::audio::kChannels; ++ch)
            if (engine::audio::channelSound(ch) == corelib::commonUI::winFile()) return true;
        return false;
    }

    // A point of the piece on top there, low enough that a drag from it is not clamped.
    static bool grip(const Puzzle::Piece& piece, Point& at) {
        auto b = piece.group->contentBounds();
        for (double fy = 0.5; fy > 0.05 && fy < 0.95; fy = fy <= 0.5 ? 1 - fy + 0.05 : 1 - fy)
            for (double fx = 0.1; fx < 0.95; fx += 0.1) {
                const double x = std::round(b.xMin + (b.xMax - b.xMin) * fx),
                             y = std::round(b.yMin + (b.yMax - b.yMin) * fy);
                if (y < 50 || x < 1) continue;
                for (auto* o = engine::runtime().input().hitTest(x, y).get(); o; o = o->parent())
                    if (o == piece.group.get()) {
                        at = {x, y};
                        return true;
                    }
            }
        return false;
    }

    // No scattered piece is covered by the pieces drawn over it by more than a
    // quarter of it: the child sees and takes each one.
    static void expectEachSeen(const Puzzle& p) {
        std::vector<std::pair<size_t, engine::Bounds>> drawn;  // by place in the layer
        for (auto& piece : p.pieceArray) {
            const auto& kids = piece->group->parent()->children();
            const size_t z =
                size_t(std::find(kids.begin(), kids.end(), piece->group) - kids.begin());
            drawn.push_back({z, piece->group->contentBounds()});
        }
        for (size_t i = 0; i < drawn.size(); ++i) {
            const auto& [z, b] = drawn[i];
            double covered = 0;
            for (const auto& [zo, o] : drawn) {
                if (zo <= z) continue;
                const double w = std::min(b.xMax, o.xMax) - std::max(b.xMin, o.xMin);
                const double h = std::min(b.yMax, o.yMax) - std::max(b.yMin, o.yMin);
                if (w > 0 && h > 0) covered += w * h;
            }
            EXPECT_LE(covered, 0.25 * b.width() * b.height())
                << "piece " << p.pieceArray[i]->nb << " covered "
                << covered / (b.width() * b.height());
        }
    }

    static Value withSet(Value e, Value set) {
        e.set("set", set);
        return e;
    }
};

TEST_F(PuzzleGame, TheSetsGridsEachCellsCentreOnItsPieceAndTheBandPlaces) {
    struct Case {
        const char* id;
        int cols, lines;
    };
    for (const Case& c :
         {Case{"games.Quendor.puzzle7", 2, 2}, Case{"games.Quendor.puzzle6", 3, 2},
          Case{"games.Quendor.puzzle3", 4, 3}, Case{"games.Quendor.puzzle8", 4, 4}}) {
        SCOPED_TRACE(c.id);
        auto* p = openPuzzle(game(c.id));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->nbColumns, c.cols);
        EXPECT_EQ(p->nbLines, c.lines);
        EXPECT_EQ(p->pieceArray.size(), size_t(c.cols * c.lines));
        // Assembled, each piece's cell centre lies on the piece, off its middle
        // by no more than its tabs make it.
        const double cellW = p->ratio * p->iWidth / c.cols, cellH = p->ratio * p->iHeight / c.lines;
        for (auto& piece : p->pieceArray) {
            EXPECT_EQ(piece->group->x, p->centreX);
            EXPECT_EQ(piece->group->y, p->centreY);
            EXPECT_EQ(piece->group->xScale, p->ratio);
            const auto b = piece->outline->contentBounds();
            EXPECT_NEAR(piece->fakeX, (b.xMin + b.xMax) / 2, cellW / 4) << piece->nb;
            EXPECT_NEAR(piece->fakeY, (b.yMin + b.yMax) / 2, cellH / 4) << piece->nb;
        }
    }
    // Each of the four pieces takes one of the four band places.
    auto* p = openPuzzle(game("games.Quendor.puzzle7"));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->destinations.size(), 4u);
    const double y = 200 + p->playH / 2;
    const std::vector<Point> want = {
        {0, y}, {125, y}, {250, 200.0 / 3}, {250 + p->playW / 2, 200.0 / 3}};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ(p->destinations[k].x, want[k].x) << k;
        EXPECT_DOUBLE_EQ(p->destinations[k].y, want[k].y) << k;
    }
    std::vector<Point> taken;
    for (auto& piece : p->pieceArray) taken.push_back(piece->destination);
    for (const Point& w : want)
        EXPECT_EQ(std::count_if(taken.begin(), taken.end(),
                                [&](const Point& r) { return r.x == w.x && r.y == w.y; }),
                  1);
    // The scatter moves each piece by its move.
    toPlay(*p);
    for (auto& piece : p->pieceArray) {
        EXPECT_NEAR(piece->group->x, p->centreX + piece->translationX, 1e-6);
        EXPECT_NEAR(piece->group->y, p->centreY + piece->translationY, 1e-6);
    }
}

TEST_F(PuzzleGame, EveryScatteredPieceLiesWhollyOnTheScreenInItsBandClearOfTheBackButton) {
    for (auto [w, hgt] : {std::pair{1200, 800}, std::pair{1024, 768}, std::pair{1920, 1080}}) {
        testsupport::AppOptions o;
        o.pixelWidth = w;
        o.pixelHeight = hgt;
        startApp(o);
        const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
        for (const char* id : {"games.Quendor.puzzle7", "games.Quendor.puzzle6",
                               "games.Quendor.puzzle3", "games.Quendor.puzzle8"}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(hgt) + " " + id);
            auto* p = openPuzzle(game(id));
            ASSERT_NE(p, nullptr);
            toPlay(*p);
            auto back = app::MainGame::currentBackButton();
            ASSERT_NE(back, nullptr);
            const auto k = back->contentBounds();
            int left = 0;
            for (auto& piece : p->pieceArray) {
                SCOPED_TRACE(piece->nb);
                const auto b = piece->group->contentBounds();
                EXPECT_GE(b.xMin, 0);
                EXPECT_GE(b.yMin, 0);
                EXPECT_LE(b.xMax, W);
                EXPECT_LE(b.yMax, H);
                EXPECT_TRUE(b.xMin >= k.xMax || b.yMin >= k.yMax) << "over the back button";
                // In the left band below the top one, or in the top band right of the left one.
                const double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
                if (cy > Puzzle::kTopBand && b.xMin < Puzzle::kLeftBand) {
                    ++left;
                } else {
                    EXPECT_GT(cx, Puzzle::kLeftBand);
                    EXPECT_LT(b.yMin, Puzzle::kTopBand);
                }
            }
            EXPECT_EQ(left, p->nbPieces / 2);
            expectEachSeen(*p);
        }
    }
}

TEST_F(PuzzleGame, TheAssembledPiecesShowThePicture) {
    for (const char* id :
         {"games.Quendor.puzzle7", "games.Quendor.puzzle3", "games.Quendor.puzzle8"}) {
        SCOPED_TRACE(id);
        Value e = game(id);
        e.get("imageData")
            .set("filename", "images.Quendor.pic1.png");  // outlined things: sharp edges
        auto* p = openPuzzle(e);
        ASSERT_NE(p, nullptr);
        // Without their shadows and white outlines, the pieces at their place are the picture.
        p->outlineWidth = 0;
        p->resetGame();
        h->advance(300);
        for (auto& piece : p->pieceArray) piece->shadow->isVisible = false;
        p->frame->showRoundedRect(false);
        if (p->frame->HUDStarter && p->frame->HUDStarter->object)
            p->frame->HUDStarter->object->isVisible = false;
        engine::Renderer r;
        r.render();
        const auto b = p->puzzleImage->contentBounds();
        std::vector<Point> at;
        for (double fy = 0.02; fy < 1; fy += 0.031)
            for (double fx = 0.02; fx < 1; fx += 0.031)
                at.push_back({b.xMin + (b.xMax - b.xMin) * fx, b.yMin + (b.yMax - b.yMin) * fy});
        std::vector<engine::Color> pieces;
        for (const Point& q : at) pieces.push_back(r.contentPixel(q.x, q.y));
        for (auto& piece : p->pieceArray) piece->group->isVisible = false;
        p->puzzleImage->isVisible = true;
        r.render();
        auto gap = [](const engine::Color& c, const engine::Color& d) {
            return std::abs(c.r - d.r) + std::abs(c.g - d.g) + std::abs(c.b - d.b);
        };
        int off = 0, flat = 0;
        double sum = 0;
        for (size_t k = 0; k < at.size(); ++k) {
            const engine::Color c = r.contentPixel(at[k].x, at[k].y), d = pieces[k];
            // A point on an outline of the picture reads another colour a pixel
            // away: resampling may move it, so only the picture's plain parts count.
            bool edge = false;
            for (auto [dx, dy] : {std::pair{1.5, 0.0}, {-1.5, 0.0}, {0.0, 1.5}, {0.0, -1.5}})
                edge = edge || gap(c, r.contentPixel(at[k].x + dx, at[k].y + dy)) > 0.15;
            if (edge) continue;
            ++flat;
            const double diff = gap(c, d);
            sum += diff;
            off += diff > 0.15;
        }
        // Only points on the cuts may differ, and little.
        EXPECT_GT(flat, int(at.size() / 2));
        EXPECT_LE(off, flat * 3 / 100) << off << " of " << flat;
        EXPECT_LT(sum / double(flat), 0.01);
    }
}

// The pieces are drawn into their pictures a few a frame after the opening, the
// whole picture standing in for them meanwhile, all of them before the scatter.
TEST_F(PuzzleGame, PiecesAreDrawnAFewAFrameWhileTheWholePictureStandsIn) {
    auto* p = openPuzzle(game("games.Quendor.puzzle3"));
    ASSERT_NE(p, nullptr);
    p->resetGame();
    auto drawn = [p] {
        int n = 0;
        for (auto& piece : p->pieceArray) {
            const bool pictures = dynamic_cast<engine::Image*>(piece->outline.get()) &&
                                  dynamic_cast<engine::Image*>(piece->shadow.get());
            EXPECT_EQ(piece->group->isVisible, pictures) << "piece " << piece->nb;
            n += pictures;
        }
        return n;
    };
    const int n = int(p->pieceArray.size());
    ASSERT_GT(n, 4);
    EXPECT_EQ(drawn(), 0);
    EXPECT_TRUE(p->puzzleImage->isVisible);
    h->frames(1);
    EXPECT_EQ(drawn(), 4);
    h->frames((n + 3) / 4);
    EXPECT_EQ(drawn(), n);
    EXPECT_FALSE(p->puzzleImage->isVisible);
    // Each stands at its place on the picture until the scatter.
    for (auto& piece : p->pieceArray) {
        EXPECT_DOUBLE_EQ(piece->group->x, piece->rest.x);
        EXPECT_DOUBLE_EQ(piece->group->y, piece->rest.y);
    }
    toPlay(*p);
    expectEachSeen(*p);
}

TEST_F(PuzzleGame, NoTwoPiecesOfASamplePictureLookAlike) {
    // Each set's cut of the bank's pictures, the local pictures and the
    // animated jigsaw's: any two cells of the assembled picture differ, so
    // that no two pieces differ only by their cut.
    struct Pic {
        const char* path;
        const char* filename;
    };
    std::vector<Pic> pictures;
    static const char* const bank[] = {"images.Quendor.pic1.png", "images.Quendor.pic2.png",
                                       "images.Quendor.pic3.png", "images.Quendor.pic4.png",
                                       "images.Quendor.pic5.png", "images.Quendor.pic6.png"};
    for (const char* f : bank) pictures.push_back({"content/images", f});
    for (const char* f : {"puzzle1.png", "puzzle2.png", "puzzle3.png"})
        pictures.push_back({"content/games/Quendor/puzzle9", f});
    pictures.push_back({"Assets/puzzleanim", "image1.png"});
    for (const char* id :
         {"games.Quendor.puzzle7", "games.Quendor.puzzle3", "games.Quendor.puzzle8"})
        for (const Pic& pic : pictures) {
            SCOPED_TRACE(std::string(id) + " " + pic.filename);
            Value e = game(id);
            Value d(engine::Table::make());
            d.set("path", pic.path);
            d.set("filename", pic.filename);
            d.set("dir", engine::baseDirName(engine::BaseDir::Resources));
            e.set("imageData", d);
            auto* p = openPuzzle(e);
            ASSERT_NE(p, nullptr);
            h->advance(300);  // assembled, before the countdown's end
            for (auto& piece : p->pieceArray) piece->shadow->isVisible = false;
            engine::Renderer r;
            r.render();
            const double cw = p->ratio * p->iWidth / p->nbColumns,
                         ch = p->ratio * p->iHeight / p->nbLines;
            std::vector<std::vector<engine::Color>> cells;
            for (auto& piece : p->pieceArray) {
                const int line = (piece->nb - 1) / p->nbColumns,
                          col = (piece->nb - 1) % p->nbColumns;
                const double x0 = p->centreX - p->ratio * p->iWidth / 2 + col * cw,
                             y0 = p->centreY - p->ratio * p->iHeight / 2 + line * ch;
                std::vector<engine::Color> m;
                for (double fy = 0.05; fy < 0.96; fy += 0.1)
                    for (double fx = 0.05; fx < 0.96; fx += 0.1)
                        m.push_back(r.contentPixel(x0 + fx * cw, y0 + fy * ch));
                cells.push_back(m);
            }
            for (size_t a = 0; a < cells.size(); ++a)
                for (size_t b = a + 1; b < cells.size(); ++b) {
                    double diff = 0;
                    for (size_t k = 0; k < cells[a].size(); ++k) {
                        const auto &u = cells[a][k], &v = cells[b][k];
                        diff +=
                            (std::abs(u.r - v.r) + std::abs(u.g - v.g) + std::abs(u.b - v.b)) / 3;
                    }
                    EXPECT_GT(diff / double(cells[a].size()), 0.02)
                        << "pieces " << a + 1 << " and " << b + 1 << " look alike";
                }
        }
}

TEST_F(PuzzleGame, TheSnapToleranceAndPlacedPiecesStayingPut) {
    auto* p = openPuzzle(game("games.Quendor.puzzle7"));
    ASSERT_NE(p, nullptr);
    toPlay(*p);
    auto& piece = *p->pieceArray.back();  // the top one
    // Released exactly 50 from the place: no snap.
    ASSERT_TRUE(dragToPlace(*p, piece, 50, 0));
    EXPECT_FALSE(piece.isPlaced);
    EXPECT_DOUBLE_EQ(piece.group->x, p->centreX + 50);
    EXPECT_EQ(piece.outline->x, piece.basex) << "the lifted outline is put down";
    // At 49 it snaps exactly onto its place, with the sound and a burst over it.
    h->clearLog();
    ASSERT_TRUE(dragToPlace(*p, piece, 0, 49));
    EXPECT_TRUE(piece.isPlaced);
    EXPECT_EQ(piece.group->x, p->centreX);
    EXPECT_EQ(piece.group->y, p->centreY);
    EXPECT_FALSE(piece.shadow->isVisible);
    EXPECT_TRUE(winPlaying());
    std::shared_ptr<engine::DisplayObject> burst;
    for (size_t k = 0; k < p->frame->activityLayer->numChildren(); ++k)
        if (dynamic_cast<engine::Sprite*>(p->frame->activityLayer->child(k).get()))
            burst = p->frame->activityLayer->child(k);
    ASSERT_NE(burst, nullptr);
    const auto shown = piece.outline->contentBounds();
    const Point burstAt = p->frame->activityLayer->localToContent(burst->x, burst->y);
    EXPECT_NEAR(burstAt.x, (shown.xMin + shown.xMax) / 2, 1);
    EXPECT_NEAR(burstAt.y, (shown.yMin + shown.yMax) / 2, 1);
    h->advance(1300);
    // It cannot be picked up again: a drag on it moves nothing.
    engine::Point at;
    ASSERT_TRUE(visiblePoint(*piece.group, at));
    touch(TouchPhase::Began, at);
    touch(TouchPhase::Moved, {at.x + 200, at.y + 100});
    touch(TouchPhase::Ended, {at.x + 200, at.y + 100});
    EXPECT_EQ(piece.group->x, p->centreX);
    EXPECT_FALSE(piece.shadow->isVisible);
}

TEST_F(PuzzleGame, TouchesDuringTheCountdownAreNotTaken) {
    auto* p = openPuzzle(game("games.Quendor.puzzle7"));
    ASSERT_NE(p, nullptr);
    int below = 0;
    p->onTouch([&](const engine::TouchEvent& e) {
        if (e.phase == TouchPhase::Began) ++below;
        return false;
    });
    h->advance(1500);
    ASSERT_FALSE(p->frame->canPlay);
    auto& piece = *p->pieceArray.back();
    ASSERT_TRUE(dragBy(piece, 80, 40));
    EXPECT_EQ(below, 1);
    EXPECT_EQ(piece.group->x, p->centreX);
    EXPECT_EQ(piece.group->y, p->centreY);
}

TEST_F(PuzzleGame, PlacingEveryPieceWinsAfterTheFinishingEffect) {
    auto* p = openPuzzle(game("games.Quendor.puzzle6"));
    ASSERT_NE(p, nullptr);
    toPlay(*p);
    ASSERT_TRUE(placeAll(*p));
    EXPECT_TRUE(p->finished);
    EXPECT_FALSE(p->frame->roundedRect->isVisible);
    EXPECT_TRUE(p->puzzleImage->isVisible);
    for (auto& piece : p->pieceArray) EXPECT_FALSE(piece->group->isVisible);
    ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 15000));
    EXPECT_EQ(endScreen()->endtype, "win");
}

TEST_F(PuzzleGame, LeavingDuringTheFinishingEffectDeclaresNoWin) {
    auto* p = openPuzzle(game("games.Quendor.puzzle7"));
    ASSERT_NE(p, nullptr);
    toPlay(*p);
    // Every piece but the last placed by hand, then the last one.
    for (size_t k = 0; k + 1 < p->pieceArray.size(); ++k) p->pieceArray[k]->isPlaced = true;
    ASSERT_TRUE(dragToPlace(*p, *p->pieceArray.back()));
    ASSERT_TRUE(p->finished);
    auto frame = p->frame;
    engine::composer().gotoScene(app::gameConfLoader().HOMESCREEN(), "fade", 1000);
    h->advance(3000);
    EXPECT_TRUE(frame->endType.empty());
    EXPECT_TRUE(settled(app::gameConfLoader().HOMESCREEN()));
}

TEST_F(PuzzleGame, EntriesItCannotBeBuiltFromLeaveTheAppAtTheHome) {
    const std::string home = app::gameConfLoader().HOMESCREEN();
    Value noPicture = game("games.Quendor.puzzle3");
    noPicture.set("imageData", Value());
    struct Case {
        const char* what;
        Value data;
        const char* logged;
    };
    for (const Case& c :
         {Case{"a set outside the four", withSet(game("games.Quendor.puzzle3"), Value("../set1")),
               "could not be built: no puzzle set \"../set1\""},
          Case{"a set that is no text", withSet(game("games.Quendor.puzzle3"), Value(3.0)),
               "could not be built: no puzzle set"},
          Case{"no picture data", noPicture, "could not be built: no imageData in game data"}}) {
        SCOPED_TRACE(c.what);
        h->clearLog();
        engine::composer().gotoScene(Puzzle::kName, "", 0, [&] {
            Value prm(engine::Table::make());
            prm.set("data", c.data);
            return prm;
        }());
        h->advance(500);
        EXPECT_TRUE(settled(home));
        EXPECT_FALSE(engine::composer().isLoaded(Puzzle::kName));
        EXPECT_TRUE(h->logged(c.logged));
        EXPECT_FALSE(h->logged("../set1/piece"));
    }
    EXPECT_TRUE(h->logged("[PUZZLE] Content Data is : "));
    EXPECT_TRUE(h->logged("[PUZZLE] id = puzzle3"));
}

TEST_F(PuzzleGame, TheLocalSourceShowsOneOfTheEntrysThreePictures) {
    std::set<std::string> seen;
    for (int k = 0; k < 6; ++k) {
        auto* p = openPuzzle(entry("games.Quendor.puzzle9"));  // no bank picture
        ASSERT_NE(p, nullptr);
        seen.insert(p->texture);
        EXPECT_EQ(p->textureDir, engine::BaseDir::Resources);
    }
    for (const auto& t : seen)
        EXPECT_TRUE(t == "content/games/Quendor/puzzle9/puzzle1.png" ||
                    t == "content/games/Quendor/puzzle9/puzzle2.png" ||
                    t == "content/games/Quendor/puzzle9/puzzle3.png")
            << t;
    EXPECT_GE(seen.size(), 2u);
}

}  // namespace
