/*
 * Runs a find-the-object game over one layered picture described by a layers.json. onCreate reads
 * the file and builds the frame, then resetGame has drawWorld turn the records into pictures with
 * tap listeners and gather the findable ones in assetList. From there nextQuestion and playerTap
 * drive each other: a question makes one entry the answer, the right tap scores and starts a
 * tween, and the end of that tween erases the entry and asks again, until currentQuestion passes
 * maxQuestions. The frame must exist before drawWorld, which uses it unchecked.
 */
#include "scenes/games/hiddenobject.h"

#include <algorithm>

#include "app/Languages/translations.h"
#include "app/core/ContentManager.h"
#include "app/core/contentServices.h"
#include "app/game/contentNumbers.h"
#include "app/tools/questionsManager.h"
#include "corelib/tools/Utilities.h"
#include "corelib/ui/commonUi.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"

namespace scenes {

using engine::Table;
using engine::Value;
namespace display = engine::display;

namespace {

const engine::Logger hlog("HIDDENOBJECT");

// Hands the picker's question to the frame.
struct FrameQuestion : app::questionsManager::QuestionDisplay {
    app::MainGame* frame = nullptr;
    // The second argument is ignored because nextQuestion hands the item to the frame itself,
    // through setItemQuestion.
    void setQuestion(const std::string& text, const Value&) override {
        if (frame) frame->setQuestion(text);
    }
};

}  // namespace

void HiddenObject::onCreate() {
    contentData.set("character", true);
    contentData.set("side", false);
    contentData.set("leftWidth", 50);
    contentData.set("rightWidth", 50);
    contentData.set("topHeight", 110);
    contentData.set("groundHeight", 10);
    contentData.set("woodBackground", true);
    // An empty or refused folder leaves layersData nil; resetGame then finds no "layers" table and
    // ends in nothingToPlay.
    folder_ = contentData.get("path").asString();
    if (!folder_.empty() && app::safePath(folder_))
        layersData =
            corelib::Utilities::extractJsonDataAtPath(folder_ + "/layers.json", app::contentDir());
    else
        hlog("the entry's folder \"" + folder_ + "\" cannot be a path");
    buildFrame();
    resetGame();
    // Spoken at creation, before the transition ends.
    corelib::commonUI::tutorial("hidden");
}

void HiddenObject::onHide() { unloadSounds(); }

void HiddenObject::onDestroy() {
    layers.clear();
    assetList.clear();
    answer.reset();
}

void HiddenObject::resetGame() {
    stopAll();
    currentQuestion = 1;
    if (!layersData.get("layers").isTable()) {
        hlog("no readable layers.json in \"" + folder_ + "\"");
        nothingToPlay("no layers to find");
        return;
    }
    // If drawWorld gives up for want of a picture size, maxQuestions is still 0, so that case ends
    // below too.
    drawWorld();
    // Nothing findable is nothing to win.
    if (maxQuestions < 1) {
        nothingToPlay("no findable layer with its picture in \"" + folder_ + "/layers.json\"");
        return;
    }
    // The callback runs 100 ms later, so it checks the frame again before using it.
    after(100, [this] {
        if (!frame) return;
        frame->startStarter([this] {
            nextQuestion();
            // The bubble opens only while endType is empty, since nextQuestion may have ended the
            // game instead of asking.
            if (frame && frame->endType.empty()) frame->showQuestion();
        });
    });
}

void HiddenObject::drawWorld() {
    auto& f = *frame;
    const auto& rr = *f.roundedRect;
    namespace cn = app::contentNumbers;
    const std::string where = folder_ + "/layers.json";
    // Both sizes are divisors for the scale below, so a missing or zero one stops the drawing
    // here.
    const double pw = cn::sizeOr(layersData, "width", 0, where),
                 ph = cn::sizeOr(layersData, "height", 0, where);
    if (pw <= 0 || ph <= 0) {
        hlog("layers.json gives no picture size");
        return;
    }
    // The smaller ratio keeps the whole picture inside the rectangle. A 1000 x 500 picture in an
    // 800 x 600 one gets min(0.8, 1.2) = 0.8, covers 800 x 400, and its top left corner lies 400
    // left of and 200 above the rectangle's x and y.
    scale = std::min(rr.width() / pw, rr.height() / ph);
    topLeft = {rr.x - pw * scale / 2, rr.y - ph * scale / 2};

    Value list = layersData.get("layers");
    auto& tr = app::translations();
    // Records count from 1 and are taken backwards, so the first listed ends up on top. The
    // unsigned index stops at 0 without wrapping, and an empty list skips the loop.
    for (size_t i = list.size(); i >= 1; --i) {
        Value rec = list.at(i);
        if (!rec.isTable()) continue;
        const std::string file = rec.get("filename").asString();
        const std::string name = rec.get("name").asString();
        // Both become paths: the picture and the name's voice.
        if (!app::safeComponent(file) || !app::safeComponent(name)) {
            hlog("layer refused: filename \"" + file + "\", name \"" + name + "\"");
            continue;
        }
        auto o = std::make_shared<LayerObject>();
        o->text = name;
        o->data = rec;
        // Only an explicit boolean false makes a layer findable; a missing or non-boolean "static"
        // counts as scenery.
        o->findable = rec.get("static").isBool() && !rec.get("static").asBool();
        const std::string path = (folder_.empty() ? "" : folder_ + "/") + file + ".png";
        o->picture = path;
        const std::string layer = where + " layer " + name;
        const double w = cn::sizeOr(rec, "width", 0, layer) * scale,
                     h = cn::sizeOr(rec, "height", 0, layer) * scale;
        if (engine::files::exists(path, app::contentDir()) && w > 0 && h > 0)
            o->object = display::newImageRect(f.activityLayer.get(), path, app::contentDir(), w, h);
        if (!o->object) {
            hlog("no picture \"" + path + "\" for the layer " + name);
        } else {
            o->object->name = "hiddenLayer_" + name;
            o->object->x = topLeft.x + cn::coordinateOr(rec, "x", 0, layer) * scale;
            o->object->y = topLeft.y + cn::coordinateOr(rec, "y", 0, layer) * scale;
            // The layer owns its picture and the picture owns this listener, so a strong pointer
            // here would form a cycle that is never freed.
            std::weak_ptr<LayerObject> weak = o;
            engine::onTap(o->object, [this, weak](const engine::TapEvent&) {
                auto l = weak.lock();
                return l && playerTap(l);
            });
        }
        preloadSound(tr.getItemAudioPath(name), app::contentDir());
        layers.push_back(o);
        // Drawn last to first: the first listed of a name is the one kept.
        if (o->findable && o->object) {
            o->question = Value(Table::make());
            o->question.set("text", name);
            assetList[name] = o;
        }
    }
    // Counts distinct names, not layers: nine findable names give six questions, two give two. The
    // target matches because each right tap adds one point.
    maxQuestions = std::min<int>(int(assetList.size()), kMaxQuestions);
    f.setTarget(maxQuestions);
}

// Asks for one of the objects still in assetList, or wins once all questions are used up.
// currentQuestion is the number of the question about to be asked: with a maximum of six it stands
// at 7 after the sixth, so the call that follows the sixth right tap wins.
void HiddenObject::nextQuestion() {
    if (!frame) return;
    if (currentQuestion > maxQuestions) {
        won();
        return;
    }
    // Clears the old marks and lists the remaining questions. The picker marks its choice in these
    // same tables, which is why the loop after the call can read isAnswer back from each object.
    Value left(Table::make());
    for (auto& [name, o] : assetList) {
        o->isAnswer = false;
        o->question.set("isAnswer", false);
        left.push(o->question);
    }
    FrameQuestion display;
    display.frame = frame.get();
    app::questionsManager::getFindQuestionFromAssetList(
        left, "DIFFICULTY_EASY", app::translations().getLanguage("en"), &display);
    answer.reset();
    for (auto& [name, o] : assetList)
        if (o->question.get("isAnswer").truthy()) {
            o->isAnswer = true;
            answer = o;
        }
    if (answer) {
        // The voice path is built from the layer's name, as for the preloading in drawWorld, so
        // the sound played is one already requested there.
        const std::string voice = app::translations().getItemAudioPath(answer->text);
        answer->data.set("audio", voice);
        Value item =
            app::contentManager().getItem(answer->text, contentData.get("licence").asString());
        if (!item.isTable()) {
            // A layer that no item of the series names: its own name and picture.
            item = Value(Table::make());
            item.set("id", answer->text);
            item.set("img", answer->picture);
            item.set("dir", engine::baseDirName(app::contentDir()));
        }
        frame->setItemQuestion(item);
        // The name's voice, whichever record the bubble shows.
        frame->questionAudio = voice;
    }
    ++currentQuestion;
}

// Accepts a tap only on the current answer, and only once. False leaves the tap unhandled, so a
// layer lying over the answer does not block it.
bool HiddenObject::playerTap(const std::shared_ptr<LayerObject>& o) {
    if (!frame || o != answer || !o->isAnswer || o->isClicked || !o->object) return false;
    // The object stays the answer for the whole second of its tween; this flag keeps a second tap
    // from scoring again.
    o->isClicked = true;
    frame->addScore(1);
    corelib::commonUI::winSound();
    auto obj = o->object;
    // Raised first, so that it grows over the other layers and not behind them.
    if (auto* p = obj->parent()) p->toFront(obj.get());
    auto burst = corelib::commonUI::explosion(frame->activityLayer.get(), true, obj);
    playBurst(burst);
    engine::TweenParams grow;
    grow.props = {{"xScale", obj->xScale * 5}, {"yScale", obj->yScale * 5}, {"alpha", 0}};
    grow.time = 1000;
    // The entry must be erased before nextQuestion builds its list, or the object just found could
    // be asked for again.
    grow.onComplete = [this, o] {
        if (o->object) o->object->removeSelf();
        assetList.erase(o->text);
        if (answer == o) answer.reset();
        nextQuestion();
        if (frame && frame->endType.empty()) frame->showQuestion();
    };
    tween(obj, grow);
    if (burst) {
        engine::TweenParams b;
        b.props = {{"xScale", burst->xScale * 5}, {"yScale", burst->yScale * 5}};
        b.time = 1000;
        tween(burst, b);
    }
    return true;
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.hiddenobject", scenes::HiddenObject);
