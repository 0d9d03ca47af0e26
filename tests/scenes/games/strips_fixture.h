// The strip puzzles' moves: dragging a strip by whole slots, solving the row as
// a child would (each strip dragged into its slot from the left), and the
// voices played, in order.
#pragma once

#include <string>
#include <vector>

#include "games_fixture.h"
#include "scenes/games/orderpuzzle.h"

class StripGames : public PhysicsGames {
  protected:
    // Past the 200 ms and the countdown.
    void toPlay(scenes::StripPuzzle& p) {
        h->advance(200 + 4100);
        ASSERT_TRUE(p.frame->canPlay);
    }

    // Drags a strip sideways by dx from its centre, in small moves.
    void dragStrip(scenes::StripPuzzle::Strip& s, double dx) {
        auto b = s.img->contentBounds();
        const double x = s.group->x, y = (b.yMin + b.yMax) / 2;
        auto& in = engine::runtime().input();
        in.touch(engine::TouchPhase::Began, 0, x, y);
        h->frames(1);
        const int steps = std::max(1, int(std::abs(dx) / 20));
        for (int k = 1; k <= steps; ++k) {
            in.touch(engine::TouchPhase::Moved, 0, x + dx * k / steps, y);
            h->frames(1);
        }
        in.touch(engine::TouchPhase::Ended, 0, x + dx, y);
        h->frames(1);
    }

    // Each slot from the left in turn gets its strip, dragged there.
    void solve(scenes::StripPuzzle& p) {
        for (int k = 1; k <= p.n; ++k) {
            auto& s = *p.strips[size_t(k - 1)];
            if (s.currentPos != k) dragStrip(s, p.i2x(k) - s.group->x);
            h->advance(600);
        }
    }

    // The strips' targets from slot 1 on.
    static std::vector<int> order(const scenes::StripPuzzle& p) {
        std::vector<int> o;
        for (auto& s : p.pieceArray) o.push_back(s ? s->target : 0);
        return o;
    }

    // The voices asked for under a folder, in order.
    std::vector<std::string> voices(const std::string& folder) const {
        std::vector<std::string> out;
        const std::string pre = "Play " + folder;
        for (const auto& line : h->logLines()) {
            auto at = line.find(pre);
            auto end = line.find(" called");
            if (at != std::string::npos && end != std::string::npos && end > at)
                out.push_back(line.substr(at + 5, end - at - 5));
        }
        return out;
    }
};
