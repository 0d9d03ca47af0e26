/*
 * Plays a word search: it hides the entry's words in a grid of letters, follows a swipe over the
 * cells and compares the letters read with the words still to find. Creation fixes the grid size,
 * collects the words, computes the cell size, fills the board and then draws the words' pictures,
 * each step relying on the one before. A touch passes through press, step and release, which share
 * one selection; release turns it into a word and calls found or drops the frame. Cells count from
 * 1 while the board is indexed from 0, and the form's switches let a derived scene change the
 * rules.
 */
#include "scenes/games/grid.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/contentServices.h"
#include "app/game/contentNumbers.h"
#include "app/game/gameTools.h"
#include "app/gameConf/gameConf.h"
#include "corelib/tools/audioManager.h"
#include "corelib/ui/commonUi.h"
#include "engine/easing.h"
#include "engine/files.h"
#include "engine/log.h"

namespace scenes {

using engine::BaseDir;
using engine::Value;
namespace display = engine::display;
namespace commonUI = corelib::commonUI;

namespace {

const engine::Logger glog("GRID");

// Draws from 1 to n, so callers that need an index take 1 off.
long long rnd(long long n) { return app::gameTools::draw(n); }

}  // namespace

// ---------------------------------------------------------------- creation

void Grid::onCreate() {
    tutorial = "grid";
    chooseGridSize();
    // A derived scene may set a fractional number of columns: with 4.5, the cell width is computed
    // from 4.5 but 4 columns hold letters, and half a column stays empty on the right.
    wholeCols = int(std::floor(cols));

    contentData.set("timer", false);
    contentData.set("character", false);
    if (form.ownMargins) {
        contentData.set("leftWidth", app::leftWallWidth);
        contentData.set("rightWidth", form.rightMargin);
        contentData.set("groundHeight", app::groundHeight);
        contentData.set("topHeight", app::topBarHeight);
    }
    // Words in the entry's order.
    for (auto& item : entryItems()) {
        std::string word = app::_T(item.get("id").asString());
        if (word.starts_with("&")) word.erase(0, 1);
        // One cell holds one byte: a letter of several bytes cannot be drawn in a cell.
        if (std::any_of(word.begin(), word.end(),
                        [](char ch) { return (unsigned char)ch >= 0x80; })) {
            glog("\"" + word + "\" has letters of several bytes: left out");
            continue;
        }
        // A swipe reads two cells at least: a one-letter word could never be found.
        if (word.size() < 2 || !takesWord(word, words.size())) continue;
        Word w;
        w.text = word;
        w.item = item;
        words.push_back(std::move(w));
    }
    // Comes after the words are collected, because it looks at their lengths, and before W and H,
    // because it may change cols.
    fitGridToWords();
    const double SW = display::contentWidth(), SH = display::contentHeight();
    W = std::floor((SW - left - form.rightMargin) / cols);
    H = std::floor((SH - app::groundHeight - top) / rows);

    // With touchAtLoad the board listens before the starter has run; touchOn_ then keeps startPlay
    // from adding a second listener.
    if (form.touchAtLoad) {
        touchKey_ = onTouch([this](const engine::TouchEvent& e) { return touch(e); });
        touchOn_ = true;
    }
    auto& f = buildFrame();
    // Placing comes before drawing: drawWords shows the words that found room, and the target is
    // the number of those words.
    resetGame();
    drawWords();
    f.setTarget(double(toFind.size()));
    if (toFind.empty()) {
        nothingToPlay("no word of the entry fits the grid");
        return;
    }
    startPlay();
}

void Grid::chooseGridSize() {
    Value grid = contentData.get("grid");
    if (!grid.isTable()) {
        // A missing table is created and stored, so that the rows and columns chosen below reach
        // contentData.
        grid = Value(engine::Table::make());
        contentData.set("grid", grid);
    }
    // A grid of 1 to 20 cells a side, 6 by 9 when the entry gives none it can.
    namespace cn = app::contentNumbers;
    const std::string where = entryName() + " grid";
    rows = cn::countOr(grid, "rows", 1, 20, 6, where);
    cols = cn::countOr(grid, "cols", 1, 20, 9, where);
    const Value givenRows = grid.get("rows"), givenCols = grid.get("cols");
    if (givenRows.isNumber() && givenCols.isNumber() &&
        (rows != givenRows.asNumber() || cols != givenCols.asNumber()))
        glog(where + " of " + givenRows.asString() + " by " + givenCols.asString() + " played as " +
             std::to_string(int(rows)) + " by " + std::to_string(int(cols)));
    // The frame's checkerboard follows the grid played.
    grid.set("rows", rows);
    grid.set("cols", cols);
    maxItems = cn::countOr(contentData, "maxItems", 0, 100, 5, entryName());
    contentData.set("maxItems", maxItems);
}

bool Grid::takesWord(const std::string& word, size_t taken) const {
    // A word has to fit along the longer side only. On 6 rows by 9 columns, nine letters pass and
    // can lie just rightwards, while ten are refused.
    return double(word.size()) <= std::max(rows, double(wholeCols)) && int(taken) < maxItems;
}

void Grid::startPlay() {
    // Touches count from "go" on.
    frame->startStarter([this] {
        // A listener that is already on must not be joined by another, or each touch would be
        // handled twice.
        if (touchOn_) return;
        touchKey_ = onTouch([this](const engine::TouchEvent& e) { return touch(e); });
        touchOn_ = true;
    });
}

// Null when the letters belong in the frame and there is no frame yet, so callers that draw check
// it first.
engine::Group* Grid::layer() const {
    return form.onTop ? view.get() : (frame ? frame->activityLayer.get() : nullptr);
}

void Grid::onShow() {}

void Grid::onHide() {
    corelib::audioManager().unloadSoundList();
    // The key is valid only while touchOn_ is set, so the flag is cleared together with the
    // listener.
    if (touchOn_) stopListening(touchKey_);
    touchOn_ = false;
}

void Grid::onDestroy() {
    for (auto& l : letters)
        if (l) l->removeSelf();
    letters.clear();
    for (auto& w : words) {
        if (w.picture) w.picture->removeSelf();
        if (w.label) w.label->removeSelf();
        if (form.onTop && w.card) w.card->removeSelf();
    }
    if (foundGroup) foundGroup->removeSelf();
    words.clear();
}

// ---------------------------------------------------------------- board

bool Grid::fits(const Word& w, Cell c, bool horizontal) const {
    const int n = int(w.text.size());
    // The last cell is start + n - 1: on 9 columns a five-letter word may start in column 5 and
    // end in 9, but not start in 6.
    if (horizontal ? c.col + n - 1 > wholeCols : c.row + n - 1 > int(rows)) return false;
    for (int i = 0; i < n; ++i) {
        const int col = horizontal ? c.col + i : c.col, row = horizontal ? c.row : c.row + i;
        // A taken cell rules the place out even when its letter would match, so words never cross.
        if (!board[row - 1][col - 1].empty()) return false;
    }
    return true;
}

// Returns false with the board unchanged when the word has no free place left.
bool Grid::place(Word& w) {
    // Both ways of finding a place write through here, so the board, the direction and the cell
    // list stay in step.
    auto write = [&](Cell c, bool horizontal) {
        w.placed = true;
        w.horizontal = horizontal;
        w.cells.clear();
        for (int i = 0; i < int(w.text.size()); ++i) {
            Cell at = horizontal ? Cell{c.col + i, c.row} : Cell{c.col, c.row + i};
            board[at.row - 1][at.col - 1] = std::string(1, w.text[size_t(i)]);
            w.cells.push_back(at);
        }
    };
    // Random cells first, rightwards before downwards; a bounded number of them.
    for (int d = 0; d < kPlacementDraws; ++d) {
        Cell c{int(rnd(wholeCols)), 0};
        c.row = int(rnd((long long)rows));
        for (bool horizontal : {true, false})
            if (fits(w, c, horizontal)) {
                write(c, horizontal);
                return true;
            }
    }
    // Then one of its free places, if the board has any left.
    std::vector<std::pair<Cell, bool>> free;
    // Tries each start cell in both directions, so a word is left out only when it truly has no
    // place, not because the random draws were unlucky.
    for (bool horizontal : {true, false})
        for (int r = 1; r <= int(rows); ++r)
            for (int c = 1; c <= wholeCols; ++c)
                if (fits(w, {c, r}, horizontal)) free.push_back({{c, r}, horizontal});
    if (free.empty()) return false;
    auto [c, horizontal] = free[size_t(rnd((long long)free.size()) - 1)];
    write(c, horizontal);
    return true;
}

void Grid::resetGame() {
    // Old timers and tweens stop before the letters and the board they might act on are replaced.
    stopAll();
    won = false;
    for (auto& l : letters)
        if (l) l->removeSelf();
    letters.clear();
    // An empty string marks a free cell; fits relies on it until the random letters go in.
    board.assign(size_t(rows), std::vector<std::string>(size_t(wholeCols)));
    toFind.clear();

    // Longest first; words of one length keep their order.
    std::vector<size_t> order(words.size());
    // Sorts indices, not the words, because the pictures are laid out in the entry's order. Long
    // words go first as they have the fewest places to choose from.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        return words[a].text.size() > words[b].text.size();
    });
    for (size_t i : order) {
        auto& w = words[i];
        w.placed = false;
        w.cells.clear();
        // A word without room stays in the list with placed false, and the target list and
        // drawWords pass over it.
        if (!place(w)) glog("no room left for \"" + w.text + "\": left out of this game");
    }
    for (auto& w : words)
        if (w.placed) toFind.push_back(w.text);

    // Fills the gaps after the last word is placed, since a filled cell counts as taken. A draw of
    // 1 gives A and 26 gives Z.
    for (auto& row : board)
        for (auto& cell : row)
            if (cell.empty()) cell = std::string(1, char('A' + rnd(26) - 1));
    drawLetters();
}

void Grid::drawLetters() {
    auto* parent = layer();
    if (!parent) return;
    for (int r = 1; r <= int(rows); ++r)
        for (int c = 1; c <= wholeCols; ++c) {
            engine::TextOptions o;
            o.text = board[size_t(r - 1)][size_t(c - 1)];
            o.font = app::globals().fawnFont;
            o.fontSize = 50;
            auto t = display::newText(parent, o);
            const auto p = centreOf({c, r});
            t->x = p.x;
            t->y = p.y;
            if (form.letterColor) t->setFillColor(*form.letterColor);
            t->name = "gridLetter";
            letters.push_back(t);
        }
}

// ---------------------------------------------------------------- the words' pictures

void Grid::drawWords() {
    int k = 0;
    for (auto& w : words) {
        if (!w.placed) continue;
        // k counts placed words only, so a word left out leaves no gap in the column of pictures.
        layoutWord(w, ++k);
    }
}

void Grid::drawWordPicture(Word& w, engine::Group* parent, double x, double y) {
    auto pic = newItemImage(parent, w.item, 100, 100);
    if (pic)
        w.picture = pic;
    else {
        // Without its picture the word still has its place, card and label.
        auto r = display::newRect(parent, 0, 0, 100, 100);
        r->setFillColor({0.85, 0.85, 0.9, 1});
        w.picture = r;
    }
    w.picture->x = x;
    w.picture->y = y;
    // Faint until the word is found, when found sets it to 1.
    w.picture->alpha = 0.3;
    w.picture->name = "gridPicture";
}

void Grid::layoutWord(Word& w, int k) {
    auto* parent = layer();
    // The factor runs 1, 3.5, 6 and so on, in half cell heights. With H at 80 the first three
    // pictures are centred at 85, 185 and 285, which is 1.25 cells apart.
    const double m = k == 1 ? 1 : 3.5 + 2.5 * (k - 2);
    const double x = left - 50 - 50, y = 45 + (H / 2) * m;

    // The series' card behind the picture.
    w.card = newSeriesPicture(parent, "card_front.png", 120, 120);
    if (w.card) {
        w.card->x = x;
        w.card->y = y;
    }
    drawWordPicture(w, parent, x, y);

    engine::TextOptions o;
    o.text = w.text;
    o.font = app::globals().fawnFont;
    o.fontSize = 20;
    w.label = display::newText(parent, o);
    w.label->setFillColor(kInk);
    w.label->x = x;
    // Anchored at its top edge, so the label starts 5 below the picture, which reaches 50 under
    // its centre.
    w.label->anchorY = 0;
    w.label->y = y + 50 + 5;
    w.label->name = "gridLabel";
}

// ---------------------------------------------------------------- cells

Grid::Cell Grid::cellAt(double x, double y) const {
    // Without a cell size there is nothing to divide by; column 0 and row 0 are never on the grid.
    if (W <= 0 || H <= 0) return {0, 0};
    // Rounds down rather than towards zero: with left at 100 and W at 60, x = 95 gives column 0,
    // whereas cutting off the fraction would give column 1.
    return {int(std::floor((x - left) / W)) + 1, int(std::floor((y - top) / H)) + 1};
}

bool Grid::onGrid(const Cell& c) const {
    return c.col >= 1 && c.col <= wholeCols && c.row >= 1 && c.row <= int(rows);
}

engine::Point Grid::centreOf(const Cell& c) const {
    return {left + (c.col - 0.5) * W, top + (c.row - 0.5) * H};
}

// ---------------------------------------------------------------- selection

bool Grid::touch(const engine::TouchEvent& e) {
    // One selection at a time: a second finger neither starts nor moves one.
    const bool underWay = sel.active && !sel.finished;
    // The other finger's events are still reported as handled, though they change nothing.
    if (underWay && e.id != sel.touchId) return true;
    switch (e.phase) {
        case engine::TouchPhase::Began:
            press(e.x, e.y, e.id);
            break;
        case engine::TouchPhase::Moved:
            step(e.x, e.y);
            break;
        // Every phase other than Began and Moved ends the gesture, so a cancelled touch is judged
        // like a lifted finger.
        default:
            release(e.x, e.y);
            break;
    }
    return true;
}

void Grid::press(double x, double y, std::int64_t id) {
    // Clears whatever an earlier gesture left. A press that is refused below then leaves the
    // selection inactive, and step and release ignore the rest of it.
    dropFrame();
    sel = Selection{};
    const Cell c = cellAt(x, y);
    const double SH = display::contentHeight();
    bool ok = onGrid(c);
    if (form.firstFormRules)
        ok = ok && y >= 100 && y <= SH - 10 && x >= left && x <= left + wholeCols * W;
    if (!ok) return;  // the rest of the gesture does nothing
    if (form.wonFlag && won) {
        commonUI::failSound();
        return;
    }
    sel.active = true;
    sel.finished = false;
    sel.touchId = id;
    // Start, far and last begin on the same cell; far grows along the line, while last just
    // detects a change of cell.
    sel.start = sel.far = sel.last = c;
    auto* parent = layer();
    if (!parent) return;
    selectionFrame = display::newRoundedRect(parent, 0, 0, W / 1.8, H / 1.8, 30);
    selectionFrame->fill = engine::Paint{};
    selectionFrame->stroke = engine::Paint::solid(form.frameColor);
    selectionFrame->strokeWidth = 5;
    selectionFrame->name = "gridSelection";
    resizeFrame();
}

void Grid::resizeFrame() {
    if (!selectionFrame) return;
    // Counts the cells between start and far in either direction. With W at 90, going from column
    // 2 to column 5 gives d = 3 and a width of 50 + 270 = 320, centred between the two cells.
    const int d = sel.dir == Selection::Dir::horizontal ? std::abs(sel.far.col - sel.start.col)
                  : sel.dir == Selection::Dir::vertical ? std::abs(sel.far.row - sel.start.row)
                                                        : 0;
    const bool vertical = sel.dir == Selection::Dir::vertical;
    selectionFrame->setWidth(W / 1.8 + (vertical ? 0 : W * d));
    selectionFrame->setHeight(H / 1.8 + (vertical ? H * d : 0));
    const auto a = centreOf(sel.start), b = centreOf(sel.far);
    selectionFrame->x = (a.x + b.x) / 2;
    selectionFrame->y = (a.y + b.y) / 2;
}

void Grid::step(double x, double y) {
    if (!sel.active || sel.finished) return;
    const Cell c = cellAt(x, y);
    const bool on = onGrid(c);
    if (form.firstFormRules) {
        // Only moves over the grid's rows between the bars count.
        const double SH = display::contentHeight();
        if (!on || y < 100 || y > SH - 10) return;
    }
    // Everything outside the grid counts as one place, so moving about out there is no change, but
    // leaving or coming back is.
    if (on ? (!sel.lastOffGrid && c == sel.last) : sel.lastOffGrid) return;  // no change
    sel.last = c;
    sel.lastOffGrid = !on;
    if (!sel.following) return;
    using Dir = Selection::Dir;
    // The first new cell settles the direction: same row is horizontal, same column is vertical. A
    // diagonal step or one off the grid ends the following instead.
    if (sel.dir == Dir::undecided) {
        if (on && c.row == sel.start.row)
            sel.dir = Dir::horizontal;
        else if (on && c.col == sel.start.col)
            sel.dir = Dir::vertical;
        else {
            sel.following = false;
            return;
        }
    }
    const bool onLine =
        on && (sel.dir == Dir::horizontal ? c.row == sel.start.row : c.col == sel.start.col);
    // Leaving the line freezes the selection at its last good cell. Coming back does not resume
    // it, but release still judges what was selected.
    if (!onLine) {
        sel.following = false;
        return;
    }
    if (c == sel.start) {
        // Under the first form's rules the frame keeps its length here, and release then discards
        // the word if the finger lifts on the start cell.
        if (form.firstFormRules || !sel.grown) return;
        // Back on the start cell: the selection begins again.
        sel.dir = Dir::undecided;
        sel.far = sel.start;
        sel.grown = false;
        resizeFrame();
        return;
    }
    sel.far = c;
    sel.grown = true;
    resizeFrame();
}

// Reads rightwards and downwards only. A swipe to the left or upwards draws a frame but gives an
// empty string, which release treats as a miss.
std::string Grid::candidate() const {
    if (!sel.grown) return "";
    std::string out;
    if (sel.dir == Selection::Dir::horizontal && sel.far.col > sel.start.col) {
        for (int c = sel.start.col; c <= sel.far.col; ++c)
            out += board[size_t(sel.start.row - 1)][size_t(c - 1)];
    } else if (sel.dir == Selection::Dir::vertical && sel.far.row > sel.start.row) {
        for (int r = sel.start.row; r <= sel.far.row; ++r)
            out += board[size_t(r - 1)][size_t(sel.start.col - 1)];
    }
    return out;
}

void Grid::release(double x, double y) {
    if (!sel.active || sel.finished) return;
    // Marked before judging, so one gesture cannot be judged twice.
    sel.finished = true;
    if (form.firstFormRules) {
        // Released over the top bar, left of the grid or right of its last whole
        // column: dropped without a sound.
        if (y < top || (x < left && y > 100) || x > left + wholeCols * W) {
            dropFrame();
            return;
        }
    }
    std::string word = candidate();
    if (form.firstFormRules && cellAt(x, y) == sel.start) word.clear();
    // Compares letters, not positions: a run of random letters that happens to spell a wanted word
    // counts as well.
    if (!word.empty() && std::find(toFind.begin(), toFind.end(), word) != toFind.end())
        found(word);
    else {
        dropFrame();
        commonUI::failSound();
    }
    // Checked after found has struck the word out, and only while the frame has no end type, so an
    // ended game is not won again.
    if (toFind.empty() && frame && frame->endType.empty()) {
        won = true;
        // The class name is needed because the field won hides the base method.
        MiniGameScene::won();
    }
}

void Grid::dropFrame() {
    if (selectionFrame) selectionFrame->removeSelf();
    selectionFrame.reset();
}

// ---------------------------------------------------------------- a word found

void Grid::found(const std::string& text) {
    if (frame) frame->addScore(1);
    // The later item of a word taken twice is the one that reacts.
    Word* w = nullptr;
    for (auto& x : words)
        if (x.text == text && x.placed) w = &x;
    // The frame turns green and stays on the board. Letting go of the pointer at the end keeps
    // dropFrame from removing it at the next press.
    if (selectionFrame) {
        selectionFrame->stroke = engine::Paint::solid({0, 1, 0, 1});
        if (form.onTop) {
            if (!foundGroup) foundGroup = display::newGroup(view.get());
            foundGroup->insert(selectionFrame);
        } else if (auto* p = selectionFrame->parent()) {
            p->toFront(selectionFrame.get());
        }
        foundFrames.push_back(selectionFrame);
        selectionFrame.reset();
    }
    if (w && w->picture) w->picture->alpha = 1;
    // The picture, card and label grow relative to their present scale, since the picture has
    // already been scaled to its size.
    if (form.celebrate) {
        playVoice(text);
        if (w && w->picture && frame) {
            playBurst(commonUI::explosion(frame->activityLayer.get(), true, w->picture));
            for (auto& o : {w->picture, w->card})
                if (o)
                    tween(o, engine::tweenOver(
                                 {{"xScale", o->xScale + 1.5}, {"yScale", o->yScale + 1.5}}, 1000,
                                 engine::easing::continuousLoop));
            if (w->label)
                tween(w->label, engine::tweenOver({{"xScale", w->label->xScale + 1},
                                                   {"yScale", w->label->yScale + 1}},
                                                  1000, engine::easing::continuousLoop));
        }
    }
    commonUI::winSound();
    // Removes every copy of the text, so a word taken twice is done with after one find. The
    // caller then tests the list for the win.
    std::erase(toFind, text);
}

void Grid::playVoice(const std::string& text) {
    // The word becomes a file name: only a plain name is looked up.
    if (!app::safeComponent(text) ||
        !app::safeComponent(app::translations().getSecondaryLanguage("en"))) {
        glog("no voice for \"" + text + "\": not a plain file name");
        return;
    }
    // For the word cat with en as secondary language, the path ends in /loc/common/en/cat.mp3. The
    // file is checked first, so a word without a voice is logged and passed over.
    const std::string path = app::contentPath() + "/loc/common/" +
                             app::translations().getSecondaryLanguage("en") + "/" + text + ".mp3";
    if (!engine::files::exists(path, BaseDir::Resources)) {
        glog("no voice \"" + path + "\"");
        return;
    }
    preloadSound(path, BaseDir::Resources);
    play(path);
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.grid", scenes::Grid);
