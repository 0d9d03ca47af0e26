/*
 * Edits a letter's strokes in a working copy, currentData, and puts it back into the whole table,
 * localData, only when saveData() runs. open() picks a letter by index and setupLetter() swaps the
 * picture, copies that letter's lines and opens an empty one; taps then reach addPoint(), which
 * converts them to the file's frame and has redraw() rebuild the dots and lines. The table must be
 * loaded and both display groups made before the first open().
 */
#include "scenes/games/letterreader3.h"

#include <algorithm>

#include "app/game/gameTools.h"
#include "corelib/ui/commonUi.h"
#include "engine/input.h"
#include "engine/log.h"

namespace scenes {

using engine::BaseDir;
using engine::Point;
using engine::Table;
using engine::Value;
namespace display = engine::display;
namespace ls = app::letterStrokes;

namespace {

const engine::Logger elog("LETTER EDITOR");

const char* const kButtons[] = {"AddPoint", "RemovePoint", "AddCurve", "PreviousCurve", "NextCurve",
                                "play",     "next",        "previous", "cleanup"};

}  // namespace

// Split once, on the first call, into 35 entries: 26 plain letters and 9 others. currentLetterId
// is an index into this list.
const std::vector<std::string>& LetterReader3::letters() {
    static const std::vector<std::string> all = app::gameTools::splitWord(letters_utf8);
    return all;
}

// ---------------------------------------------------------------- creation

void LetterReader3::onCreate() {
    tutorial = "letters";
    // The editor's own settings, then the frame gets the record as its options.
    useBoardLayout();
    buildFrame();
    loadData();

    // Made before the group of points, so the dots lie above the picture. setupLetter() empties
    // this group but never replaces it, which keeps the tap listener below valid for every letter.
    letterArea = display::newGroup(frame->activityLayer.get());
    letterArea->name = "letterArea";
    drawn = display::newGroup(frame->activityLayer.get());
    drawn->name = "letterPoints";
    engine::onTap(letterArea, [this](const engine::TapEvent& e) {
        addPoint(e.x, e.y);
        return true;
    });
    createButtons();
    open(0);
}

void LetterReader3::onShow() { frame->showRoundedRect(false); }

void LetterReader3::onHide() {
    for (auto& o : {engine::DisplayObjectRef(buttons), engine::DisplayObjectRef(drawn)})
        if (o) o->removeSelf();
    // redraw() takes an empty drawn as the sign that the screen is gone and does nothing.
    buttons.reset();
    drawn.reset();
}

void LetterReader3::createButtons() {
    const double W = display::contentWidth(), H = display::contentHeight();
    buttons = display::newGroup(frame->activityLayer.get());
    buttons->name = "letterEditorButtons";
    const int n = int(std::size(kButtons));
    const double h = 60, gap = 10;
    // The column is centred on the screen height: 9 buttons of 60 with 8 gaps of 10 make 620, so
    // it starts 310 above the middle and the centres are 70 apart.
    const double top = H / 2 - (n * h + (n - 1) * gap) / 2;
    for (int i = 0; i < n; ++i) {
        const std::string key = kButtons[i];
        Value rec(Table::make());
        rec.set("text", key);
        rec.set("width", 200.0);
        rec.set("r", 212.0);
        rec.set("g", 77.0);
        rec.set("b", 139.0);
        auto action = guard([this, key] {
            if (key == "AddCurve")
                addCurve();
            else if (key == "next")
                nextLetter();
            else if (key == "previous")
                previousLetter();
            else if (key == "cleanup")
                cleanUp();
        });
        rec.set("callback", Value([action](const engine::Args&) -> Value {
                    action();
                    return Value();
                }));
        auto b = corelib::commonUI::mainMenuItem(rec);
        // A button that could not be made leaves its slot empty, because the position comes from i
        // and not from the number of buttons inserted.
        if (!b) continue;
        b->name = "letterEditor." + key;
        buttons->insert(b);
        // Half the button width of 200, plus a margin of 10 from the right edge.
        b->x = W - 10 - 100;
        b->y = top + h / 2 + i * (h + gap);
    }
}

// ---------------------------------------------------------------- the file

void LetterReader3::loadData() { localData = ls::readForEditing(); }

bool LetterReader3::saveData() {
    // The working copy has to go back into the table first, or the file would be written without
    // the current letter's edits.
    localData.set(currentLetter, currentData);
    return ls::writeDocuments(localData);
}

// Returns a copy, so edits leave the table alone until saveData(). A letter with no entry gives an
// empty list.
LetterReader3::Lines LetterReader3::getCurrentData() const {
    const Lines* l = localData.find(currentLetter);
    return l ? *l : Lines();
}

// ---------------------------------------------------------------- letters

void LetterReader3::open(size_t index) {
    // Going on from the last letter, index 35 % 35 gives 0 and returns to "a".
    currentLetterId = index % letters().size();
    setupLetter(letters()[currentLetterId]);
}

void LetterReader3::setupLetter(const std::string& letter) {
    currentLetter = letter;
    if (picture) picture->removeSelf();
    letterArea->removeAll();
    const double W = display::contentWidth(), H = display::contentHeight();
    picture =
        display::newImage(nullptr, app::gameTools::letterImagePath(letter), BaseDir::Resources);
    const double pw = picture ? picture->width() : 512, ph = picture ? picture->height() : 512;
    // This nearly invisible rectangle catches taps over the whole frame, even where there is no
    // picture; it then takes the file's 512 by 512 size.
    auto back = display::newRect(letterArea.get(), W / 2, H / 2, pw, ph);
    back->setFillColor({1, 1, 1, 1});
    back->alpha = 0.01;
    if (picture) {
        letterArea->insert(picture);
        picture->name = "letterPicture";
        picture->x = W / 2;
        picture->y = H / 2;
        picture->alpha = baseAlpha;
    } else {
        elog("no picture for the letter \"" + letter + "\"");
    }
    currentData = getCurrentData();
    currentLine = int(currentData.size()) + 1;
    currentData.emplace_back();
    redraw();
}

void LetterReader3::nextLetter() {
    // Saving comes first because open() overwrites currentData with the other letter's lines.
    saveData();
    open(currentLetterId + 1);
}

void LetterReader3::previousLetter() {
    saveData();
    // Before "a" comes "z", and before the first accented letter too.
    const size_t z = 25;
    open(currentLetterId == 0 ? z : currentLetterId - 1);
}

// ---------------------------------------------------------------- lines

Point LetterReader3::toFile(Point s) const {
    // A pure shift, with no scaling: the picture's centre becomes (256, 256). With the centre at
    // (512, 384), a tap at (532, 374) is stored as (276, 246). toScreen() is the exact inverse and
    // has to change along with it.
    const Point c = picture ? picture->localToContent(0, 0)
                            : Point{display::contentWidth() / 2.0, display::contentHeight() / 2.0};
    return {s.x - c.x + kGrid, s.y - c.y + kGrid};
}

Point LetterReader3::toScreen(Point f) const {
    const Point c = picture ? picture->localToContent(0, 0)
                            : Point{display::contentWidth() / 2.0, display::contentHeight() / 2.0};
    return {f.x - kGrid + c.x, f.y - kGrid + c.y};
}

void LetterReader3::addPoint(double x, double y) {
    if (currentLine < 1) currentLine = 1;
    while (int(currentData.size()) < currentLine) currentData.emplace_back();
    currentData[size_t(currentLine - 1)].push_back(toFile({x, y}));
    redraw();
}

void LetterReader3::addCurve() {
    ++currentLine;
    const size_t at = std::min(size_t(currentLine - 1), currentData.size());
    currentData.insert(currentData.begin() + long(at), ls::Line());
}

void LetterReader3::cleanUp() {
    // One empty line is kept for the next tap. The table and the file still hold the old strokes
    // until saveData().
    currentData.assign(1, ls::Line());
    currentLine = 1;
    redraw();
}

void LetterReader3::redraw() {
    if (!drawn) return;
    drawn->removeAll();
    for (const auto& line : currentData) {
        std::vector<Point> pts;
        for (const auto& p : line) {
            const Point s = toScreen(p);
            // Children of drawn need its local coordinates, which differ from screen ones if the
            // group or a parent is moved or scaled.
            const Point l = drawn->contentToLocal(s.x, s.y);
            pts.push_back(l);
        }
        // A line needs two points; a single point shows as a dot only.
        if (pts.size() >= 2) display::newLine(drawn.get(), pts);
        for (const auto& l : pts) display::newCircle(drawn.get(), l.x, l.y, 10);
    }
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.letterreader3", scenes::LetterReader3);
