/*
 * Puts one letter on screen and offers a column of keys to edit its curves, trace it by finger or
 * mail the stroke table. A key goes to the shared CurveEditor first, and only what that declines
 * is handled here. Tracing hangs on one number, progress: play() zeroes it and starts the touch
 * listener, onAreaTouch() raises it while the finger stays near the current dot, and
 * positionMarker() puts the arrow on it. onHide() takes the display objects down while editor and
 * arrow still exist; onDestroy() frees those two.
 */
#include "scenes/games/letterreader2.h"

#include <cmath>

#include "app/Languages/translations.h"
#include "app/game/letterCurves.h"
#include "app/gameConf/gameConf.h"
#include "corelib/tools/Utilities.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/nativeui.h"
#include "engine/runtime.h"

namespace scenes {

using engine::Table;
using engine::Value;
namespace display = engine::display;
namespace letterCurves = app::letterCurves;

namespace {

const engine::Logger dlog("DOTWRITER");

// The order matters: onCreate() names child i of the button group after entry i.
const std::vector<std::string> kKeys = {"AddPoint",      "RemovePoint", "AddCurve",
                                        "PreviousCurve", "NextCurve",   "play",
                                        "next",          "previous",    "sendbyEmail"};

}  // namespace

void LetterReader2::onCreate() {
    tutorial = "letters";
    withButtons = !contentData.get("licence").truthy();
    Value table = letterCurves::readResourcesElseDocuments(dlog);

    const double W = display::contentWidth(), H = display::contentHeight();
    useBoardLayout(800, 800);
    auto& f = buildFrame();
    auto* layer = f.activityLayer.get();
    editor = std::make_unique<app::CurveEditor>(layer, dlog, table);
    arrow = std::make_unique<app::TraceArrow>(layer, dlog);

    // The picture of "a" is loaded only to be measured, and its size serves for the touch area of
    // every letter; without that picture the area is 400 by 400.
    double aw = 400, ah = 400;
    if (auto probe = display::newImage(nullptr, letterCurves::picturePath("a"))) {
        aw = probe->width();
        ah = probe->height();
        probe->removeSelf();
    }
    area = display::newRect(layer, W / 2, H / 2, aw, ah);
    area->name = "benchArea";
    area->setFillColor({1, 1, 1, 1});
    // Faint but not 0, since an object at alpha 0 would take no touches.
    area->alpha = 0.1;
    elements.push_back(area);
    editor->showLetter("a", false, true);

    if (withButtons) {
        auto group = display::newGroup(layer);
        group->name = "benchButtons";
        app::CurveEditor::buttons(group.get(), kKeys,
                                  [this](const std::string& key) { action(key); });
        for (size_t i = 0; i < group->numChildren(); ++i)
            group->child(i)->name = "bench_" + kKeys[i];
        elements.push_back(group);
    }
}

void LetterReader2::onShow() {
    frame->showRoundedRect(false);
    editor->buildCurves(true);
}

void LetterReader2::onHide() {
    if (editor) {
        editor->clearCurves();
        if (editor->picture) editor->picture->removeSelf();
    }
    if (arrow) arrow->remove();
    removeTraceLines();
    for (auto& e : elements)
        if (e) e->removeSelf();
    elements.clear();
    // The handle is nonzero only if play() has run.
    if (areaListener_) engine::runtime().input().removeListener(areaListener_);
    areaListener_ = 0;
}

void LetterReader2::onDestroy() {
    arrow.reset();
    editor.reset();
}

void LetterReader2::action(const std::string& key) {
    if (!editor) return;
    // The editor reports whether the key was one of its own; the branches below see only the rest.
    if (editor->editAction(key)) return;
    if (key == "play")
        play();
    else if (key == "sendbyEmail")
        sendbyEmail();
    else if (key == "next" || key == "previous") {
        // Lines and progress belong to the letter being left. The touch listener stays on, so
        // after one "play" the following letters can be traced too.
        removeTraceLines();
        progress = 0;
        if (key == "next")
            editor->next(true);
        else
            editor->previous(true);
        // Without a marker nothing has been played yet, and the arrow stays hidden.
        if (arrow->marker) positionMarker();
    }
}

void LetterReader2::play() {
    removeTraceLines();
    progress = 0;
    for (auto& c : editor->curves) c->show(false);
    positionMarker();
    // Pressing "play" again restarts the trace but must not add a second listener, which would
    // advance progress twice per touch.
    if (!areaListener_)
        areaListener_ =
            engine::onTouch(area, [this](const engine::TouchEvent& e) { return onAreaTouch(e); });
}

bool LetterReader2::onAreaTouch(const engine::TouchEvent& e) {
    auto t = letterCurves::currentDot(editor->curves, progress);
    // One touch event may advance many steps, until the dot is kLead away or there is no dot left.
    // With the finger at (100, 100), a dot at (103, 104) is 5 px off and is passed; one at (106,
    // 108) is exactly 10 off and stops the loop.
    while (t && std::hypot(e.x - t->x, e.y - t->y) < kLead) {
        auto& line = playCurves[t->curve];
        if (!line) {
            line =
                display::newLine(frame->activityLayer.get(), {{t->x, t->y}, {t->x + 1, t->y + 1}});
            line->setStrokeColor({0, 0, 0, 1});
            line->strokeWidth = 15;
            // A line starts with two points, hence the second one a pixel away. The same dot is
            // then tested again and appended below, before progress moves.
            continue;
        }
        // Appended points are relative to the line's position: a dot at (103, 104) on a line at
        // (100, 100) goes in as (3, 4).
        line->append(t->x - line->x, t->y - line->y);
        progress += kStep;
        positionMarker();
        t = letterCurves::currentDot(editor->curves, progress);
    }
    return true;
}

void LetterReader2::positionMarker() {
    // The test keeps the arrow from turning on the jump between two curves: a step of (2, 1) sums
    // to 3 and turns it, a jump of (30, 0) does not.
    arrow->place(editor->curves, progress,
                 [](double dx, double dy) { return std::fabs(dx) + std::fabs(dy) < 4; });
}

void LetterReader2::removeTraceLines() {
    for (auto& [curve, line] : playCurves)
        if (line) line->removeSelf();
    playCurves.clear();
}

void LetterReader2::sendbyEmail() {
    // Without an e-mail program the author is told where the file is, to send it by hand.
    auto noForm = [] {
        auto file = engine::files::path(letterCurves::kDocumentsFile, engine::BaseDir::Documents);
        dlog("no e-mail form on this device: the stroke table is not sent");
        engine::native::showAlert(app::_t("send_email"),
                                  app::_t("no_mail_program") + "\n" +
                                      (file ? *file : std::string(letterCurves::kDocumentsFile)),
                                  {app::_t("ok")});
    };
    if (!engine::native::canShowPopup("mail")) {
        noForm();
        return;
    }
    engine::native::MailForm form;
    Value to = app::gameConf().get(kRecipientKey);
    // A missing recipient is only logged; the form still opens with the field empty.
    if (to.isString() && !to.strRef().empty())
        form.to = {to.strRef()};
    else
        dlog(std::string("no recipient configured (") + kRecipientKey + ")");
    form.subject = "letter data";
    // The body is the table held in memory, while the attachment is the file in the documents
    // folder.
    form.body = corelib::Utilities::jsonEncode(editor->localData);
    form.attachments.push_back(
        {letterCurves::kDocumentsFile, engine::BaseDir::Documents, "text/plain"});
    if (!engine::native::showMailForm(form)) noForm();
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.letterreader2", scenes::LetterReader2);
