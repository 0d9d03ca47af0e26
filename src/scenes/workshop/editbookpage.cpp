/*
 * Edits a picture book page by page: a text, a picture and a recorded voice for each. draw checks
 * the book record, loads the texts of its language, builds the widgets once through drawPageEdit
 * and then lets editPageNb fill them for a page number. Pictures and voices live in files named
 * after the page, while texts are kept together in pageTexts and written by savePage, which runs
 * before a page is turned or previewed. Preview and edit mode are two groups shown in turn, and
 * hidePreviewPage ends whatever recording or playback is running. Callbacks test a weak pointer to
 * alive_, which destroy replaces.
 */
#include "scenes/workshop/editbookpage.h"

#include "app/Languages/translations.h"
#include "app/core/ContentManager.h"
#include "app/core/contentServices.h"
#include "app/core/refManager.h"
#include "app/core/sceneManager.h"
#include "app/gameConf/gameConf.h"
#include "app/tools/microphone.h"
#include "app/tools/workshopTools.h"
#include "corelib/core/fileUtilities.h"
#include "corelib/coreutils.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/objectData.h"
#include "corelib/ui/tiles.h"
#include "engine/files.h"
#include "engine/log.h"

namespace scenes::workshop {

using engine::BaseDir;
using engine::Table;
using engine::Value;
namespace display = engine::display;
namespace refs = app::refManager;

namespace {

const engine::Logger llog("EDIT BOOK PAGE");

double screenW() { return app::gameConfLoader().screenW(); }
double screenH() { return app::gameConfLoader().screenH(); }

Value rgb(double r, double g, double b) { return Value(Table::array({r, g, b})); }

// Pads to at least two digits: 7 gives "07", 12 gives "12", and 100 stays "100".
std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// A text of blanks alone gives an empty string; that case must be caught first, since there is no
// last character to measure to. For "  hi " the first is 2 and the last 3, so 3 - 2 + 1 = 2
// characters are kept.
std::string trim(const std::string& s) {
    const char* blanks = " \t\r\n\f\v";
    const auto a = s.find_first_not_of(blanks);
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(blanks) - a + 1);
}

// The name set here is what selectImage looks up for "select_image", so key and lookup must stay
// in step.
engine::DisplayObjectRef pageTile(const std::string& key, std::function<void()> action) {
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
    if (t) t->name = "editbookpage." + key;
    return t;
}

void goHome() {
    Value p(Table::make());
    p.set("activity", "none");
    app::sceneManager().gotoScene(app::gameConfLoader().HOMESCREEN(), "", 0, p);
}

// Moves an object so that its bounds' edge or centre lands where asked
// (ax, ay: 0 left/top, 0.5 centre, 1 right/bottom).
void placeAt(engine::DisplayObject& o, double ax, double x, double ay, double y) {
    auto b = o.contentBounds();
    // For a right edge, ax is 1 and the bracket is xMax: bounds from 100 to 390 with x = 999 move
    // the object by 609.
    o.x += x - (b.xMin + ax * (b.xMax - b.xMin));
    o.y += y - (b.yMin + ay * (b.yMax - b.yMin));
}

// A null object gives default bounds, so layout code can measure without testing first.
engine::Bounds boundsOf(const engine::DisplayObjectRef& o) {
    return o ? o->contentBounds() : engine::Bounds{};
}

}  // namespace

// Page 3 is "/img/page_03.jpg" under the book's folder. The language is not part of the name, so
// pictures are shared by all languages, unlike voices and texts.
std::string EditBookPage::pictureFile(int n) const {
    return book.get("path").asString() + "/img/page_" + twoDigits(n) + ".jpg";
}

// The language is a folder and the extension follows the platform, so recording, playback and the
// voice lamp must all get the name from here to agree.
std::string EditBookPage::voiceFile(int n) const {
    const bool android = app::contentServices().platformName() == "Android";
    return book.get("path").asString() + "/mp3/" + language + "/page_" + twoDigits(n) +
           (android ? ".3gp" : ".aif");
}

std::string EditBookPage::textsFile() const {
    return book.get("path").asString() + "/" + language + ".json";
}

void EditBookPage::create(const engine::SceneEvent& e) {
    drawn = false;
    draw(e.params);
}

void EditBookPage::show(const engine::SceneEvent& e) {
    // Hiding emptied the editor: without scene recycling the next visit draws it here.
    if (e.isWill() && !drawn) draw(e.params);
}

void EditBookPage::hide(const engine::SceneEvent& e) {
    if (e.isWill()) {
        // The text box is native and is hidden by itself as soon as the scene starts to leave.
        if (textBox) textBox->isVisible = false;
        return;
    }
    if (e.isDid()) empty();
}

void EditBookPage::destroy(const engine::SceneEvent&) {
    *alive_ = false;
    alive_ = std::make_shared<bool>(true);
    empty();
}

// Ends recording and playback first, while the editor still exists, then gives up the keyboard,
// cleans the stored references and drops the handles. Each step tolerates something already gone,
// since both hide and destroy come here. Clearing drawn lets show build the editor again.
void EditBookPage::empty() {
    if (recording) {
        recording->stopRecording();
        recording.reset();
    }
    stopVoice();
    if (textBox && engine::native::keyboardFocus() == textBox.get())
        engine::native::setKeyboardFocus(nullptr);
    refs::cleanAll(kRefs);
    textBox.reset();
    textLight.reset();
    imageLight.reset();
    voiceLight.reset();
    picture.reset();
    page.reset();
    pictureGroup.reset();
    previewGroup.reset();
    editGroup.reset();
    pageNumber.reset();
    previewText.reset();
    numberText_ = {};
    preview_ = {};
    previewing = false;
    drawn = false;
}

// Refuses a missing book or a folder that safePath rejects before any file name is built from it.
// Otherwise it settles the language and texts, which the file names and editPageNb depend on, and
// only then draws.
void EditBookPage::draw(const Value& params) {
    drawn = true;
    book = params.isTable() ? params.get("bookInfo") : Value();
    const std::string path = book.isTable() ? book.get("path").asString() : "";
    if (!book.isTable() || !app::safePath(path)) {
        // Nothing to edit: back to the home.
        llog(book.isTable() ? "refused book folder " + path : std::string("no book to edit"));
        book = Value();
        drawn = false;
        goHome();
        return;
    }
    Value langs = book.get("languages");
    Value first = langs.isTable() ? langs.at(1) : Value();
    // The first listed language becomes part of file names, so it has to be a string that passes
    // safeComponent; otherwise "en" is used.
    language = first.isString() && app::safeComponent(first.strRef()) ? first.strRef() : "en";
    pageTexts = Value();
    if (engine::files::exists(textsFile(), BaseDir::Documents))
        pageTexts = corelib::loadJson(textsFile(), BaseDir::Documents);
    // A missing or unreadable file must still leave a table, because savePage sets keys in it.
    if (!pageTexts.isTable()) pageTexts = Value(Table::make());
    drawPageEdit();
    // Opens the page after the last complete one: a pageNb of 3 opens page 4, and a new book opens
    // page 1.
    editPageNb(int(std::max(0.0, book.get("pageNb").asNumber(0))) + 1);
}

// Makes the backing before the text so that it lies behind it. The 1 by 1 rectangle is a
// placeholder: callers set the text's position and then call refit.
EditBookPage::Backed EditBookPage::backedText(engine::Group* parent, const std::string& text,
                                              double size, double width) {
    Backed b;
    b.back = display::newRect(parent, 0, 0, 1, 1);
    b.back->setFillColor({0, 0, 0, 1});
    b.back->alpha = 0.3;
    engine::TextOptions o;
    o.text = text;
    o.fontSize = size;
    o.width = width;
    b.text = display::newText(parent, o);
    b.text->setFillColor({1, 1, 1, 1});
    return b;
}

// Must be called after each change of text or position, because the backing does not follow by
// itself. A text of 200 by 40 gets a backing of 220 by 44 around the same centre. The bounds go
// straight into x and y, which relies on the groups staying unmoved and unscaled.
void EditBookPage::refit(const Backed& b) {
    if (!b.text || !b.back) return;
    auto t = b.text->contentBounds();
    b.back->setWidth(1.1 * (t.xMax - t.xMin));
    b.back->setHeight(1.1 * (t.yMax - t.yMin));
    b.back->x = (t.xMin + t.xMax) / 2;
    b.back->y = (t.yMin + t.yMax) / 2;
    b.back->isVisible = !b.text->text().empty();
}

void EditBookPage::drawPageEdit() {
    const double W = screenW(), H = screenH();
    std::weak_ptr<bool> alive = alive_;
    auto guard = [alive](std::function<void()> f) {
        return [alive, f] {
            if (!alive.expired()) f();
        };
    };
    // The groups are made from back to front: the picture, then the preview, then the edit
    // widgets.
    page = display::newGroup(view.get());
    page->name = "editbookpage.page";
    refs::store("currentPage", page, kRefs);
    pictureGroup = display::newGroup(page.get());
    previewGroup = display::newGroup(page.get());
    previewGroup->name = "editbookpage.preview";
    editGroup = display::newGroup(page.get());
    editGroup->name = "editbookpage.edit";
    auto* edit = editGroup.get();

    auto title = backedText(
        edit, app::translations().getLocText(book.get("title"), book.get("languages")), 40);
    title.text->anchorX = title.text->anchorY = 0;
    title.text->x = 25;
    title.text->y = 10;
    refit(title);

    numberText_ = backedText(edit, app::_t("editing_page_nb") + " 1", 40);
    pageNumber = numberText_.text;
    pageNumber->name = "editbookpage.number";
    // Anchored at the right, so a longer number grows to the left and keeps its margin of 25.
    pageNumber->anchorX = 1;
    pageNumber->anchorY = 0;
    pageNumber->x = W - 25;
    pageNumber->y = 10;
    refit(numberText_);

    auto header = backedText(edit, app::_t("current_page_text"), 25);
    header.text->anchorX = 0;
    header.text->x = 25;
    // Vertical positions build on each other from here: number, header, text box, image label,
    // tiles. A larger font above pushes down everything below it.
    header.text->y = boundsOf(pageNumber).yMax + 25;
    refit(header);
    const auto hb = boundsOf(header.text);
    const double headerY = (hb.yMin + hb.yMax) / 2;

    Value lamp(Table::make());
    lamp.set("lineWidth", 2);
    lamp.set("radius", 14);
    auto putLight = [&](double x, double y, const std::string& name) {
        auto l = corelib::commonUI::light(lamp);
        edit->insert(l);
        l->x = x;
        l->y = y;
        l->name = "editbookpage.light." + name;
        return l;
    };
    // The lamp's radius is 14, so its right edge lies 25 from the side of the screen, in line with
    // the text box.
    textLight = putLight(W - 25 - 14, headerY, "text");

    const double boxTop = hb.yMax + 10;
    // The box is placed by its centre; with a width of W - 50 it keeps 25 free on both sides.
    textBox = engine::native::newTextBox(W / 2, boxTop + 165 / 2.0, W - 50, 165);
    textBox->name = "editbookpage.textBox";
    refs::store("textBox", textBox, kRefs);

    auto imageLabel = backedText(edit, app::_t("image"), 25);
    imageLabel.text->anchorX = imageLabel.text->anchorY = 0;
    imageLabel.text->x = 35;
    imageLabel.text->y = boxTop + 165 + 25;
    refit(imageLabel);
    const auto ib = boundsOf(imageLabel.text);
    const double rowY = (ib.yMin + ib.yMax) / 2;
    const double tilesTop = ib.yMax + 15;
    // Puts the lamp's right edge at 315, the right end of the 290 wide tiles that start at 25.
    imageLight = putLight(25 + 290 - 14, rowY, "image");

    // Stacks tiles downwards from tilesTop, aligned by ax as in placeAt. A tile 70 high placed at
    // 400 puts the next one at 480. A tile that could not be made is skipped without leaving a
    // gap.
    auto column = [&](const std::vector<engine::DisplayObjectRef>& list, double ax, double x) {
        double top = tilesTop;
        for (const auto& t : list) {
            if (!t) continue;
            edit->insert(t);
            placeAt(*t, ax, x, 0, top);
            top = boundsOf(t).yMax + 10;
        }
    };
    column({pageTile("select_image", guard([this] { selectImage(false); })),
            pageTile("take_photo", guard([this] { selectImage(true); }))},
           0, 25);
    // The microphone is tested at each tap, not just when the tile is drawn. Recording happens on
    // the preview page, so that the reader sees the page being read aloud.
    auto record = pageTile("recordVoice", guard([this] {
                               if (!app::microphone::available())
                                   app::microphone::sayMissing();
                               else
                                   previewPage(true);
                           }));
    app::microphone::showAvailability(record.get());
    column({record}, 0.5, W / 2);
    column({pageTile("previewPage", guard([this] { previewPage(false); })),
            pageTile("previousPage", guard([this] { showPreviousPage(); })),
            pageTile("nextPage", guard([this] { showNextPage(); }))},
           1, W - 25);
    if (auto back = pageTile("back", [] { goHome(); })) {
        edit->insert(back);
        placeAt(*back, 0, 10, 1, H - 10);
    }

    auto voiceLabel = backedText(edit, app::_t("voice"), 25);
    voiceLabel.text->anchorX = 0;
    // Lines up with the record tile, or with the middle of the screen if there is none.
    voiceLabel.text->x = record ? boundsOf(record).xMin : W / 2;
    voiceLabel.text->y = rowY;
    refit(voiceLabel);
    voiceLight = putLight((record ? boundsOf(record).xMax : W / 2) - 14, rowY, "voice");

    // The width makes long texts wrap inside 95 percent of the screen.
    preview_ = backedText(previewGroup.get(), "", 30, 0.95 * W);
    previewText = preview_.text;
    previewText->name = "editbookpage.previewText";
    Value close(Table::make());
    close.set("title", "x");
    close.set("radius", 25);
    close.set("lineWidth", 1);
    close.set("color", rgb(255 / 255.0, 35 / 255.0, 57 / 255.0));
    close.set("outercolor", rgb(255 / 255.0, 70 / 255.0, 114 / 255.0));
    close.set("callback", engine::callbackValue(guard([this] { hidePreviewPage(); })));
    if (auto c = corelib::commonUI::circleButton(close)) {
        previewGroup->insert(c);
        c->name = "editbookpage.close";
        c->x = W - 10 - 25;
        c->y = 10 + 25;
    }
    // Starts in edit mode. It has to come last, since it switches both groups and the voice lamp
    // made above.
    hidePreviewPage();
}

// The text hangs from its bottom edge, 10 above the end of the screen, so further lines grow
// upwards. refit comes last because it measures the placed text.
void EditBookPage::setPreviewText(const std::string& text) {
    if (!previewText) return;
    previewText->setText(text);
    previewText->anchorX = 0.5;
    previewText->anchorY = 1;
    previewText->x = screenW() / 2;
    previewText->y = screenH() - 10;
    refit(preview_);
}

// Loads a page into the widgets without saving the one before; callers that turn the page run
// savePage first.
void EditBookPage::editPageNb(int n) {
    if (picture) {
        if (picture->parent()) picture->removeSelf();
        picture.reset();
    }
    // Must be set before loadBackground, which builds its file name from current.
    current = n;
    if (pageNumber) {
        pageNumber->setText(app::_t("editing_page_nb") + " " + std::to_string(n));
        refit(numberText_);
    }
    loadBackground();
    // Keys in the texts carry the plain number, "page_3", while file names are padded, "page_03".
    const std::string key = "page_" + std::to_string(n);
    Value text = pageTexts.get(key);
    if (text.isString()) {
        if (textBox) textBox->setText(text.strRef());
        setPreviewText(text.strRef());
        corelib::commonUI::set(textLight, Value(!text.strRef().empty()));
    } else {
        if (textBox) textBox->setText("");
        setPreviewText("");
        corelib::commonUI::set(textLight, Value(false));
    }
    corelib::commonUI::set(voiceLight,
                           Value(engine::files::exists(voiceFile(n), BaseDir::Documents)));
}

// Shows the stored picture of the current page, or switches its lamp off if there is none. It does
// not remove a picture already shown; callers do that first.
void EditBookPage::loadBackground() {
    const std::string file = pictureFile(current);
    std::shared_ptr<engine::Image> img;
    if (engine::files::exists(file, BaseDir::Documents) && pictureGroup)
        img = display::newImage(pictureGroup.get(), file, BaseDir::Documents);
    if (!img) {
        corelib::commonUI::set(imageLight, Value(false));
        return;
    }
    const double W = screenW(), H = screenH();
    // Fills the screen and lets the excess run over the edges. On 1024 by 768, a picture of 800 by
    // 400 first gets 1.28, which is only 512 high, so 768 / 400 = 1.92 is used and the width
    // becomes 1536. The tests for zero avoid a division by zero.
    double s = img->width() > 0 ? W / img->width() : 1;
    if (img->height() * s < H && img->height() > 0) s = H / img->height();
    img->xScale = img->yScale = s;
    img->x = W / 2;
    img->y = H / 2;
    img->name = "editbookpage.picture";
    picture = img;
    corelib::commonUI::set(imageLight, Value(true));
}

void EditBookPage::selectImage(bool takePhoto) {
    if (picture) {
        if (picture->parent()) picture->removeSelf();
        picture.reset();
    }
    std::weak_ptr<bool> alive = alive_;
    // The page is remembered when the picker opens, so the picture is stored for that page even if
    // another one is being edited when the result arrives.
    const int n = current;
    Value p(Table::make());
    if (page) p.set("source", corelib::objectValue(page->findByName("editbookpage.select_image")));
    p.set("target", kPicked);
    p.set("type", takePhoto ? "camera" : "library");
    p.set("callback", Value([this, alive, n](const engine::Args& a) -> Value {
              if (alive.expired() || !book.isTable()) return Value();
              auto obj = corelib::objectOf(a.empty() ? Value() : a[0].get("object"));
              if (!obj) return Value();
              // The folder has to be there before the copy below.
              engine::files::makeDir(book.get("path").asString() + "/img", BaseDir::Documents);
              if (corelib::fileUtilities().copyFile(kPicked, BaseDir::Temporary, pictureFile(n),
                                                    BaseDir::Documents,
                                                    true) != corelib::FileUtilities::Copy::Copied)
                  llog("cannot keep the picture of page " + std::to_string(n));
              // The picker's own object is not kept: the page shows the stored file, loaded again
              // by loadBackground.
              if (obj->parent()) obj->removeSelf();
              if (n == current) {
                  // The page may have loaded a picture again while the picker was open, so it is
                  // removed before the new one is drawn.
                  if (picture && picture->parent()) picture->removeSelf();
                  picture.reset();
                  loadBackground();
              }
              return Value();
          }));
    app::workshopTools::selectImage(p);
}

// Stores the trimmed text under the current page and writes the texts of all pages of this
// language in one file. Then it brings the preview, the lamp and the book record up to date.
void EditBookPage::savePage() {
    if (!book.isTable()) return;
    const std::string text = trim(textBox ? textBox->text() : "");
    pageTexts.set("page_" + std::to_string(current), text);
    if (!engine::files::writeFile(textsFile(), engine::toJson(pageTexts, true), BaseDir::Documents))
        llog("Unable to save loc in " + textsFile());
    // The preview shows the page as it is now, the text just typed included.
    setPreviewText(text);
    corelib::commonUI::set(textLight, Value(!text.empty()));
    // Counts pages from 1 that have a picture, stopping at the first gap or at the current page.
    // With pictures for 1, 2 and 4 and page 4 open, the count is 2.
    int complete = 0;
    while (complete < current &&
           engine::files::exists(pictureFile(complete + 1), BaseDir::Documents))
        ++complete;
    // Only ever raises the number, so saving an early page of a long book does not shorten it.
    if (book.get("pageNb").asNumber(0) < complete) book.set("pageNb", complete);
    app::contentManager().updateWorkshopBook(book);
}

void EditBookPage::showPreviousPage() {
    savePage();
    editPageNb(std::max(1, current - 1));
}

// A page beyond pageNb is a new one and counts only once it has a picture; without one the editor
// stays where it is. With pageNb 3 and page 4 complete, pageNb becomes 4 and page 5 opens. From
// page 2 the same call just opens page 3.
void EditBookPage::showNextPage() {
    const int pageNb = int(book.get("pageNb").asNumber(0));
    if (current > pageNb) {
        if (!engine::files::exists(pictureFile(current), BaseDir::Documents)) {
            engine::native::showAlert(app::_t("missing_cover"),
                                      app::_t("please_define_page_picture_first"), {app::_t("ok")});
            return;
        }
        book.set("pageNb", pageNb + 1);
    }
    savePage();
    // pageNb is read again because savePage may have raised it. The limit allows one unfinished
    // page after the last complete one.
    editPageNb(std::min(current + 1, int(book.get("pageNb").asNumber(0)) + 1));
}

// Saves first, which also puts the text just typed into the preview. With record set, recording
// runs until hidePreviewPage stops it; otherwise a stored voice is played and its end closes the
// preview. Without a voice the preview stays open until it is closed by hand.
void EditBookPage::previewPage(bool record) {
    savePage();
    previewing = true;
    if (previewGroup) previewGroup->isVisible = true;
    if (editGroup) editGroup->isVisible = false;
    if (textBox) {
        if (engine::native::keyboardFocus() == textBox.get())
            engine::native::setKeyboardFocus(nullptr);
        textBox->isVisible = false;
    }
    if (record) {
        const std::string file = voiceFile(current);
        auto abs = engine::files::path(file, BaseDir::Documents);
        engine::files::makeDir(book.get("path").asString() + "/mp3/" + language,
                               BaseDir::Documents);
        recording = abs ? std::make_unique<engine::Recording>(*abs) : nullptr;
        // A recording that cannot start is dropped, so hidePreviewPage does not try to stop it;
        // the preview stays visible.
        if (!recording || !recording->startRecording()) {
            llog("cannot record " + file);
            recording.reset();
        }
        return;
    }
    if (!engine::files::exists(voiceFile(current), BaseDir::Documents)) return;
    // An earlier voice is released before its handle is overwritten.
    stopVoice();
    voice_ = engine::audio::loadSound(voiceFile(current), BaseDir::Documents);
    if (!voice_) return;
    std::weak_ptr<bool> alive = alive_;
    engine::audio::PlayOptions o;
    o.onComplete = [this, alive](const engine::audio::Completion& c) {
        // Only a voice played to its end closes the preview; one that was stopped is ignored here.
        if (alive.expired() || !c.completed) return;
        voiceChannel_ = 0;
        hidePreviewPage();
    };
    voiceChannel_ = engine::audio::play(voice_, o);
}

void EditBookPage::stopVoice() {
    if (voice_) {
        // The member is emptied before the dispose, so a call that came back in meanwhile would
        // find nothing left to release.
        auto v = voice_;
        voice_.reset();
        voiceChannel_ = 0;
        engine::audio::dispose(v);  // stops it first, without a completed end
    }
}

// Serves as the close button, the end of playback and the starting state of drawPageEdit, so it
// must work with nothing recording or playing.
void EditBookPage::hidePreviewPage() {
    previewing = false;
    if (previewGroup) previewGroup->isVisible = false;
    if (editGroup) editGroup->isVisible = true;
    if (textBox) textBox->isVisible = true;
    if (recording) {
        recording->stopRecording();
        recording.reset();
    } else {
        stopVoice();
    }
    // Runs after the recording has been stopped, so a voice just recorded lights the lamp. Page
    // numbers start at 1, so 0 means no page is open yet.
    if (book.isTable() && current > 0)
        corelib::commonUI::set(
            voiceLight, Value(engine::files::exists(voiceFile(current), BaseDir::Documents)));
}

}  // namespace scenes::workshop

KIDSAPP_SCENE("scenes.workshop.editbookpage", scenes::workshop::EditBookPage);
