// The runner games on the sample product: opening, waiting for play, where
// things are on screen, and a copy of a sample world in the documents folder
// whose theme a test may change.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "corelib/tools/Utilities.h"
#include "engine/files.h"
#include "games_fixture.h"
#include "scenes/games/plateformer.h"

class RunnerGames : public PhysicsGames {
  protected:
    // The countdown: 200 ms to its start, then 4000 ms.
    void toPlay(scenes::Runner& g) {
        h->advance(scenes::Runner::kCountdownDelayMs + 4000 + 50);
        ASSERT_TRUE(g.frame->canPlay);
    }

    static engine::Point onScreen(const engine::DisplayObject& o) {
        return o.parent() ? o.parent()->localToContent(o.x, o.y) : engine::Point{o.x, o.y};
    }

    // Frames until cond holds; false when maxMs pass first.
    bool until(const std::function<bool()>& cond, double maxMs) {
        for (double t = 0; t < maxMs; t += 1000.0 / 30) {
            if (cond()) return true;
            h->frames(1);
        }
        return cond();
    }

    static std::shared_ptr<scenes::Runner::Card> rightCard(const scenes::Runner& g) {
        for (auto& c : g.cards)
            if (c->isAnswer) return c;
        return nullptr;
    }

    // How far the cards are ahead of the character on screen (x of their centres).
    static double cardsAhead(const scenes::Runner& g) {
        if (g.cards.empty() || !g.character) return 1e9;
        return onScreen(*g.cards.front()->group).x - onScreen(*g.character).x;
    }

    static scenes::Runner::Key* keyOf(scenes::Runner& g, const std::string& name) {
        for (auto& l : g.layers)
            for (auto& k : l.keys)
                if (k.name == name) return &k;
        return nullptr;
    }

    // The sample folder `from` copied into documents/<to> (the sheet too unless
    // left out), with its theme `themeName` changed by edit; the entry points at it.
    static engine::Value worldInDocuments(engine::Value e, const std::string& from,
                                          const std::string& to, const std::string& themeName,
                                          const std::function<void(engine::Value&)>& edit,
                                          bool withSheet = true) {
        using engine::BaseDir;
        namespace files = engine::files;
        EXPECT_TRUE(files::makeDir(to, BaseDir::Documents));
        for (const auto& f : files::list(from, BaseDir::Resources)) {
            if (!withSheet && f.rfind("character.", 0) == 0) continue;
            auto data = files::readFile(from + "/" + f, BaseDir::Resources);
            if (data) files::writeFile(to + "/" + f, *data, BaseDir::Documents);
        }
        engine::Value theme =
            corelib::Utilities::extractJsonDataAtPath(from + "/" + themeName, BaseDir::Resources);
        edit(theme);
        files::writeFile(to + "/" + themeName, engine::toJson(theme), BaseDir::Documents);
        e.set("path", to);
        e.set("dir", "DocumentsDirectory");
        return e;
    }
};
