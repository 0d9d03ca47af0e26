#include "scenes/games/ecriture.h"

#include <cmath>

#include "engine/log.h"

namespace scenes {

using engine::Value;
namespace display = engine::display;

Ecriture::Ecriture() {
    form.rightMargin = app::rightWallWidth;
    form.ownMargins = false;
    form.letterColor.reset();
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
    // Short words, and only those that fit the grid's larger whole side.
    return word.size() < 7 && double(word.size()) <= std::max(rows, double(wholeCols)) && taken < 5;
}

void Ecriture::layoutWord(Word& w, int k) {
    const double m = k == 1 ? 1 : 3.5 + 2.5 * (k - 2);
    const double x = left / 2, y = 45 + (H / 2) * m;
    drawWordPicture(w, view.get(), x, y);
    engine::TextOptions o;
    o.text = w.text;
    o.font = "arial";
    o.fontSize = 20;
    w.label = display::newText(view.get(), o, x, y + 60);
    w.label->name = "gridLabel";
}

void Ecriture::startPlay() {
    after(kStartDelayMs, [this] {
        if (frame) frame->startStarter();
    });
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.ecriture", scenes::Ecriture);
