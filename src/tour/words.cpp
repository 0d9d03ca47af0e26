// Tour stops of the word screens: the word planet by day, by night and with a
// word's popup, the word library, the zoomed word card and the dictionary.
#include "engine/scene.h"
#include "scenes/licences/dico.h"
#include "scenes/licences/earth.h"
#include "scenes/licences/library.h"
#include "scenes/licences/zoom.h"
#include "tour/tour.h"

namespace {

using scenes::words::Earth;

// Looked up anew at each use rather than kept across frames; null when the scene is not found or
// is of another type.
Earth* earth() { return dynamic_cast<Earth*>(engine::composer().find(Earth::kName)); }

// Builds the nested parameters a word screen is opened with: for 2, a table whose "data" is a
// table whose "id" is 2.
engine::Value idParams(long id) {
    engine::Value data(engine::Table::make());
    data.set("id", id);
    engine::Value p(engine::Table::make());
    p.set("data", data);
    return p;
}

}  // namespace

KIDSAPP_TOUR_STOP("45-words.1-planet", [](app::TourContext& t) {
    if (!t.open(Earth::kName, engine::Value(engine::Table::make()))) return;
    t.frames(2000);
    if (!earth() || earth()->itemTable.empty()) t.fail("the word planet shows no word");
    t.shot("words_planet_day.png");
    // The picture above is taken even after a failure, to show what was on screen. Without the
    // planet the remaining steps have nothing to act on.
    if (!earth()) return;
    // The same tap switches both ways, so the second call further down undoes this one. Each is
    // given 3000 ms before the scene is used again.
    earth()->tapMoon();
    t.frames(3000);
    if (!earth() || earth()->skyState != Earth::Sky::NIGHT)
        t.fail("the moon did not bring the night");
    t.shot("words_planet_night.png");
    // Back to day, then a word's popup.
    earth()->tapMoon();
    t.frames(3000);
    // Taking the front entry below needs at least one word, so the table is checked again after
    // the frames that just ran.
    if (!earth() || earth()->itemTable.empty()) return;
    t.tapObject(earth()->itemTable.front().picture);
    t.frames(3000);
    if (!earth() || !earth()->popup) t.fail("a word's tap opened no popup");
    t.shot("words_planet_popup.png");
});

KIDSAPP_TOUR_STOP("45-words.2-library", [](app::TourContext& t) {
    if (!t.open(scenes::words::Library::kName, engine::Value(engine::Table::make()))) return;
    t.frames(500);
    t.shot("words_library.png");
});

KIDSAPP_TOUR_STOP("45-words.3-zoom", [](app::TourContext& t) {
    if (!t.open(scenes::words::Zoom::kName, idParams(2))) return;
    t.frames(500);
    t.shot("words_zoom.png");
});

KIDSAPP_TOUR_STOP("45-words.4-dico", [](app::TourContext& t) {
    if (!t.open(scenes::words::Dico::kName, idParams(3))) return;
    t.frames(2500);
    t.shot("words_dico.png");
});
