/*
 * Lays out a page from a background, a sheet picture and a title, with a fallback for a missing
 * picture or translation. The sheet's measured width and top edge decide where the title goes, so
 * the sheet has to be placed before the text. The finished group goes to the caller, and the page
 * is built anew on each call.
 */
#include "app/tools/questionnaire.h"

#include <string>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "engine/log.h"

namespace app::questionnaire {

namespace {

const engine::Logger qlog("QUESTIONNAIRE");

const char* kSample = R"({
  "title": {"en": "Test Data", "fr": "Data de Test"},
  "questions": [
    {"type": "qcm", "id": "q1", "text": {"en": "Question 1", "fr": "Question 1"},
     "answers": [{"id": "qa1", "text": {"en": "Answer 1", "fr": "Réponse 1"}},
                 {"id": "qa2", "text": {"en": "Answer 2", "fr": "Réponse 2"}},
                 {"id": "qa3", "text": {"en": "Answer 3", "fr": "Réponse 3"}}]},
    {"type": "qcm", "id": "q2", "text": {"en": "Question 2", "fr": "Question 2"},
     "answers": [{"id": "qa1", "text": {"en": "Answer 1", "fr": "Réponse 1"}},
                 {"id": "qa2", "text": {"en": "Answer 2", "fr": "Réponse 2"}},
                 {"id": "qa3", "text": {"en": "Answer 3", "fr": "Réponse 3"}}]}
  ]
})";

// Tries the language asked for, then English, then gives an empty string. For the sample's title
// "fr" gives "Data de Test", while "de" gives "Test Data".
std::string localized(const engine::Value& texts, const std::string& lang) {
    engine::Value v = texts.get(lang);
    if (v.isString()) return v.asString();
    v = texts.get("en");  // a title without the language still shows something
    return v.isString() ? v.asString() : std::string();
}

}  // namespace

engine::Value sampleData() { return engine::parseJson(kSample); }

std::shared_ptr<engine::Group> generateQuestionnaire(const engine::Value& data,
                                                     std::function<void()> onOk,
                                                     std::function<void()> onKo) {
    (void)onOk;
    (void)onKo;
    // Only a value that is not a table is replaced by the sample; a table is used as it stands,
    // even with fields missing.
    const engine::Value d = data.isTable() ? data : sampleData();
    const double w = engine::display::contentWidth(), h = engine::display::contentHeight();
    const std::string bgPath = std::string(ASSET_FOLDER) + "game/background.jpg";

    auto g = engine::display::newGroup();
    g->name = "questionnaire";
    auto bg = engine::display::newRect(g.get(), w / 2, h / 2, w, h);
    bg->fill = engine::Paint::image(bgPath);
    if (!bg->fill.texture) {
        qlog("no background " + bgPath);
        bg->setFillColor({0.85, 0.9, 0.95});
    }
    // These hold when the sheet picture is missing: on a 1000 x 600 screen the title is laid out
    // for a sheet 900 wide with its top at 30.
    double sheetW = w * 0.9, sheetTop = h * 0.05;
    if (auto sheet =
            engine::display::newImage(g.get(), std::string(ASSET_FOLDER) + "game/back_sheet.png")) {
        sheet->x = w / 2;
        sheet->y = h / 2;
        sheetW = sheet->width();
        // The picture is placed by its centre, so its top edge is half a height above that.
        sheetTop = sheet->y - sheet->height() / 2;
    } else {
        qlog("no back sheet picture");
    }

    const std::string lang = Translations::instance().getLanguage("en");
    engine::TextOptions o;
    o.text = localized(d.get("title"), lang);
    o.font = globals().fawnFont;
    o.fontSize = 140;
    o.width = sheetW * 0.8;
    o.align = engine::TextAlign::Center;
    auto title = engine::display::newText(g.get(), o, w / 2, 0);
    title->name = "questionnaireTitle";
    // Anchored by its top edge, a title that wraps onto more lines grows downwards and still
    // starts 10 below the sheet's top.
    title->anchorY = 0;
    title->y = sheetTop + 10;
    // The letters show the background picture, fitted to the title's box.
    if (bg->fill.kind == engine::Paint::Kind::Image)
        title->fill = bg->fill;
    else
        title->setFillColor(engine::rgb255(0, 59, 117));
    qlog("title " + o.text + " (" + lang + ")");
    return g;
}

}  // namespace app::questionnaire
