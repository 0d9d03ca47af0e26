#include "scenes/games/ecriture.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"

namespace scenes {

namespace {
const engine::Logger elog("ECRITURE");
}

using engine::Value;
namespace display = engine::display;

Ecriture::Ecriture() {
    form.rightMargin = app::rightWallWidth;
    form.ownMargins = false;
    form.frameColor = {1, 0, 0, 1};
    form.onTop = true;
    form.touchAtLoad = true;
    form.celebrate = false;
    form.wonFlag = false;
    form.firstFormRules = true;
}

std::pair<double, double> Ecriture::sizeFor(size_t items) {
    const double tiles = 3.0 * double(items + 1);
    const double r = std::floor(std::sqrt(tiles));
    return {r, tiles / r};
}

void Ecriture::chooseGridSize() {
    std::tie(rows, cols) = sizeFor(entryItems().size());
    Value grid(engine::Table::make());
    grid.set("rows", rows);
    grid.set("cols", cols);
    contentData.set("grid", grid);
}

bool Ecriture::takesWord(const std::string& word, size_t taken) const {
    // Short words, whatever the grid's size: fitGridToWords makes room for them.
    return word.size() < 7 && taken < 5;
}

void Ecriture::fitGridToWords() {
    // The size by the number of items can be smaller than a word taken (a 5-letter
    // word on 4 by 4.5): the grid then takes as many whole columns as its longest
    // word has letters, so that word is always placed and the board is playable.
    size_t longest = 0;
    for (auto& w : words) longest = std::max(longest, w.text.size());
    if (double(longest) <= std::max(rows, double(wholeCols))) return;
    elog(entryName() + ": " + std::to_string(int(rows)) + " rows of " + std::to_string(wholeCols) +
         " cells hold no word of " + std::to_string(longest) + " letters: the grid takes " +
         std::to_string(longest) + " columns");
    cols = double(longest);
    wholeCols = int(longest);
    contentData.get("grid").set("cols", cols);
}

void Ecriture::layoutWord(Word& w, int k) {
    const double m = k == 1 ? 1 : 3.5 + 2.5 * (k - 2);
    const double x = left / 2;
    double y = 45 + (H / 2) * m;
    // Those heights suit six rows; on fewer, taller rows the last pictures and
    // their labels would lie below the screen: the words then share the margin
    // evenly from the first height down to the bottom.
    const int n = int(std::count_if(words.begin(), words.end(), [](auto& v) { return v.placed; }));
    const double first = 45 + H / 2, lowest = display::contentHeight() - 10 - kLabelBelow;
    const double last = 45 + (H / 2) * (n == 1 ? 1 : 3.5 + 2.5 * (n - 2));
    if (n > 1 && last > lowest) y = first + (lowest - first) * double(k - 1) / double(n - 1);
    drawWordPicture(w, view.get(), x, y);
    engine::TextOptions o;
    o.text = w.text;
    o.font = "arial";
    o.fontSize = 20;
    w.label = display::newText(view.get(), o, x, y + 60);
    w.label->name = "gridLabel";
    w.label->setFillColor(kInk);  // white hardly shows on the sky
}

void Ecriture::startPlay() {
    after(kStartDelayMs, [this] {
        if (frame) frame->startStarter();
    });
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.ecriture", scenes::Ecriture);
