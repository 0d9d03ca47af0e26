/*
 * Builds a form for a new book and hands the finished record to the page editor. create draws the
 * form and show draws it again if hide has emptied it, with the drawn flag telling the two cases
 * apart. setLanguage and pickCover collect choices into language, coverPicked and a temporary
 * cover file, while title and author stay in their native fields until startBook reads them. start
 * then opens the editor scene with the record as bookInfo. Callbacks that touch the form test a
 * weak pointer to alive_, which destroy replaces.
 */
#include "scenes/workshop/createbook.h"

#include "app/Languages/translations.h"
#include "app/core/ContentManager.h"
#include "app/core/contentServices.h"
#include "app/core/refManager.h"
#include "app/core/sceneManager.h"
#include "app/gameConf/gameConf.h"
#include "app/net/Localisation.h"
#include "app/tools/workshopTools.h"
#include "corelib/core/fileUtilities.h"
#include "corelib/tools/Debug.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/objectData.h"
#include "corelib/ui/tiles.h"
#include "engine/log.h"

namespace scenes::workshop {

using engine::BaseDir;
using engine::Table;
using engine::Value;
namespace display = engine::display;
namespace refs = app::refManager;

namespace {

const engine::Logger llog("CREATE BOOK");

double screenW() { return app::gameConfLoader().screenW(); }
double screenH() { return app::gameConfLoader().screenH(); }

const engine::Color kGrey{0.8, 0.8, 0.8, 1};

Value rgb(double r, double g, double b) { return Value(Table::array({r, g, b})); }

// The name given here is how pickCover finds its tile again, so the "select_cover" key and the
// name it looks up must change together.
engine::DisplayObjectRef formTile(const std::string& key, std::function<void()> action) {
    Value r(Table::make());
    r.set("title", app::_t(key));
    r.set("width", 290);
    r.set("height", 65);
    r.set("color", rgb(255, 35, 57));
    r.set("outercolor", rgb(255, 70, 114));
    r.set("lineWidth", 5);
    r.set("radius", 2);
    if (action) r.set("callback", engine::callbackValue(action));
    auto t = corelib::commonUI::fakeTile(r);
    if (t) t->name = "createbook." + key;
    return t;
}

void goHome() {
    Value p(Table::make());
    p.set("activity", "none");
    app::sceneManager().gotoScene(app::gameConfLoader().HOMESCREEN(), "", 0, p);
}

// Takes translation keys, not finished texts.
void alert(const std::string& title, const std::string& message) {
    engine::native::showAlert(app::_t(title), app::_t(message), {app::_t("ok")});
}

}  // namespace

void CreateBook::create(const engine::SceneEvent& e) {
    drawn = false;
    draw(e.params);
}

// After create the flag is already set, so a first visit is not drawn twice.
void CreateBook::show(const engine::SceneEvent& e) {
    // Hiding emptied the form: without scene recycling the next visit draws it here.
    if (e.isWill() && !drawn) draw(e.params);
}

void CreateBook::hide(const engine::SceneEvent& e) {
    if (e.isWill()) {
        // The fields sit above every scene: they leave with the form, not after it.
        for (auto* f : {&titleField, &authorField})
            if (*f) (*f)->isVisible = false;
        return;
    }
    if (e.isDid()) empty();
}

void CreateBook::destroy(const engine::SceneEvent&) {
    *alive_ = false;
    alive_ = std::make_shared<bool>(true);
    empty();
}

// Used by both hide and destroy, so it must cope with a form that is already empty. Keyboard focus
// is given up while the fields still exist, then the stored references are cleaned, then the
// handles are dropped. Clearing drawn is what lets show build the form again.
void CreateBook::empty() {
    if (engine::native::keyboardFocus() == titleField.get() ||
        engine::native::keyboardFocus() == authorField.get())
        engine::native::setKeyboardFocus(nullptr);
    refs::cleanAll(kRefs);
    titleField.reset();
    authorField.reset();
    languageButtons.clear();
    page.reset();
    coverGroup.reset();
    drawn = false;
}

void CreateBook::draw(const Value& paramsIn) {
    Value params = paramsIn.isTable() ? paramsIn : Value(Table::make());
    corelib::debugLogger().logTable(params, Value("createbook params"));
    // Set before the test below, so a book in progress counts as drawn and show does not try again
    // during the same visit.
    drawn = true;
    Value info = params.get("bookInfo");
    if (info.isTable() && info.get("status").asString() == "WIP") {
        llog("a book in progress: nothing to draw");
        return;
    }
    drawFrontPageEdit();
}

void CreateBook::drawFrontPageEdit() {
    const double W = screenW(), H = screenH();
    // A form drawn again starts without a cover, whatever was picked on the last visit.
    coverPicked = false;
    std::weak_ptr<bool> alive = alive_;
    // Wraps an action so that it runs only while the scene that made it has not been destroyed.
    // Callbacks that use this need it; "back" does not touch the scene and goes without.
    auto guard = [alive](std::function<void()> f) {
        return [alive, f] {
            if (!alive.expired()) f();
        };
    };

    if (auto bg = app::workshopTools::backdrop(view.get(), true))
        refs::store("backdrop", bg, kRefs);
    page = display::newGroup(view.get());
    page->name = "createbook.page";
    refs::store("page0", page, kRefs);
    coverGroup = display::newGroup(page.get());
    coverGroup->name = "createbook.cover";

    engine::TextOptions ho;
    ho.text = "New Book";
    ho.fontSize = 100;
    auto heading = display::newText(page.get(), ho);
    heading->setFillColor(kGrey);
    heading->anchorX = heading->anchorY = 0;
    heading->x = 30;
    heading->y = 0;
    // The right edge of the heading, which starts at 30. Labels end here and fields begin 10
    // further on, so the heading's width sets the columns of the whole form.
    const double fieldEdge = heading->width() + 30;

    const char* rows[] = {"title", "author", "select_language"};
    for (int r = 0; r < 3; ++r) {
        engine::TextOptions lo;
        lo.text = app::_t(rows[r]) + " :";
        lo.fontSize = 50;
        lo.align = engine::TextAlign::Right;
        auto lab = display::newText(page.get(), lo);
        lab->setFillColor(kGrey);
        lab->anchorX = 1;
        lab->x = fieldEdge;
        // Gives rows at 145, 235 and 325; the language buttons below use the same 325.
        lab->y = 145 + 90 * r;
        // The language row has a label but no text field; its buttons are made after the loop.
        if (r == 2) continue;
        // Leaves 30 free at the right. With a screen width of 1024 and fieldEdge 480, w is 504 and
        // the field, centred at 742, runs from 490 to 994.
        const double w = W - fieldEdge - 40;
        auto field = engine::native::newTextField(fieldEdge + 10 + w / 2, lab->y, w, 50);
        field->name = std::string("createbook.") + rows[r];
        refs::store(rows[r], field, kRefs);
        (r == 0 ? titleField : authorField) = field;
    }

    Value codes = app::Localisation::orderedTable();
    double x = fieldEdge + 10;
    // The table of codes is indexed from 1, hence the inclusive upper bound.
    for (size_t i = 1; i <= codes.size(); ++i) {
        const std::string code = codes.at(i).asString();
        Value rec(Table::make());
        rec.set("title", code);
        rec.set("radius", 40);
        rec.set("lineWidth", 4);
        // The tiles' colours, as fractions for the circle button.
        rec.set("color", rgb(255 / 255.0, 35 / 255.0, 57 / 255.0));
        rec.set("outercolor", rgb(255 / 255.0, 70 / 255.0, 114 / 255.0));
        rec.set("callback", engine::callbackValue(guard([this, code] { setLanguage(code); })));
        auto b = corelib::commonUI::circleButton(rec);
        if (!b) continue;
        page->insert(b);
        b->name = "createbook.lang." + code;
        // x is the left edge of a button with radius 40. Starting from 490 the centres fall at
        // 530, 630 and so on, 20 apart at the rims. A button that could not be made leaves no gap,
        // because x moves on only after a success.
        b->x = x + 40;
        b->y = 325;
        x += 80 + 20;
        languageButtons[code] = b;
    }
    // Has to follow the loop: the buttons must exist to be switched on or off. It also undoes the
    // choice of an earlier visit.
    setLanguage("en");

    // Aligns a tile by its right or its left edge, a negative value meaning that side is not used,
    // and centres it on y. The bounds are read after the insert, once the tile is in its group. A
    // right edge now at 300 and wanted at 1014 moves x by 714.
    auto put = [&](const engine::DisplayObjectRef& t, double right, double left, double y) {
        if (!t) return;
        page->insert(t);
        auto b = t->contentBounds();
        if (right >= 0) t->x += right - b.xMax;
        if (left >= 0) t->x += left - b.xMin;
        t->y += y - (b.yMin + b.yMax) / 2;
    };
    auto cover = formTile("select_cover", guard([this] { pickCover(false); }));
    put(cover, W - 10, -1, 440);
    // The camera where there is one; without one the picker falls back to the library.
    put(formTile("take_photo", guard([this] { pickCover(true); })), W - 10, -1, 520);
    auto startTile = formTile("start", guard([this] { start(); }));
    // Half the tile's height above a margin of 10. The divisor is 2.0 because 65 / 2 in whole
    // numbers would lose the half.
    put(startTile, W - 10, -1, H - 10 - 65 / 2.0);
    put(formTile("back", [] { goHome(); }), -1, 10, H - 10 - 65 / 2.0);
}

// Switches on the matching button and all others off. The code is stored even when no button
// carries it.
void CreateBook::setLanguage(const std::string& code) {
    for (auto& [c, b] : languageButtons) {
        if (c == code)
            corelib::commonUI::turnOn(b);
        else
            corelib::commonUI::turnOff(b);
    }
    language = code;
}

// Asks for a picture to be put under kCover, the same temporary name startBook copies from. The
// callback takes the picture object into coverGroup.
void CreateBook::pickCover(bool takePhoto) {
    std::weak_ptr<bool> alive = alive_;
    Value p(Table::make());
    if (page) p.set("source", corelib::objectValue(page->findByName("createbook.select_cover")));
    p.set("target", kCover);
    p.set("type", takePhoto ? "camera" : "library");
    p.set("callback", Value([this, alive](const engine::Args& a) -> Value {
              // Hiding empties the form without renewing alive_, so the group has to be tested as
              // well. A result without an object leaves an earlier cover as it was.
              if (alive.expired() || !coverGroup) return Value();
              auto obj = corelib::objectOf(a.empty() ? Value() : a[0].get("object"));
              if (!obj) return Value();
              // A second pick replaces the first.
              while (coverGroup->numChildren() > 0) coverGroup->remove(coverGroup->child(0).get());
              coverGroup->insert(obj);
              coverPicked = true;
              return Value();
          }));
    app::workshopTools::selectImage(p);
}

// Checks the title before the cover, so at most one of these alerts appears per attempt. Nothing
// is created until both are present.
Value CreateBook::startBook() {
    const std::string title = titleField ? titleField->text() : "";
    const std::string author = authorField ? authorField->text() : "";
    if (title.empty()) {
        alert("missing_title", "please_define_a_title");
        return Value();
    }
    if (!coverPicked) {
        alert("missing_cover", "please_define_a_cover");
        return Value();
    }
    // The book goes into the workshop of the account, else of the device's own user.
    Value book = app::contentManager().newBook(title, author, language);
    if (!book.isTable()) {
        llog("the content manager made no book");
        alert("error", "book_not_made");
        return Value();
    }
    const std::string path = book.get("path").asString();
    // The path becomes part of a file name, so the cover is copied only to a path that safePath
    // accepts.
    if (app::safePath(path))
        corelib::fileUtilities().copyFile(kCover, BaseDir::Temporary, path + "/cover.png",
                                          app::userContentDir(), true);
    return book;
}

void CreateBook::start() {
    Value book = startBook();
    // startBook has already told the user why, so the form just stays open.
    if (!book.isTable()) return;
    Value p(Table::make());
    p.set("bookInfo", book);
    app::sceneManager().gotoScene("scenes.workshop.editbookpage", "", 0, p);
}

}  // namespace scenes::workshop

KIDSAPP_SCENE("scenes.workshop.createbook", scenes::workshop::CreateBook);
