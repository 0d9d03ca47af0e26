/*
 * Cuts words into letters, shuffles them, picks items whose word fits a length, and lays a word
 * out as a group of pictures that can be spelled aloud. Picks and shuffles take their positions
 * from draw(), so one replacement function steers them all. Both write to what they are given:
 * picking stores `loc` and `word` on the item, jumbling empties the list. A group comes from
 * drawWholeWord; spell then walks its pictures through callbacks, the end of one letter starting
 * the next.
 */
#include "app/game/gameTools.h"

#include <algorithm>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "corelib/ui/commonUi.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/texture.h"
#include "engine/tween.h"

namespace app::gameTools {

using engine::Table;
using engine::Value;

namespace {

void tlog(const std::string& m) { engine::log("[GAMETOOLS] " + m); }

// Empty until setDraw fills it, and draw() reads an empty function as the order to use the
// engine's generator. As a local static it is built on first use, whatever the order in which
// other statics start.
Draw& drawFn() {
    static Draw d;
    return d;
}

std::string activityLanguage() {
    auto& t = translations();
    return t.getSecondaryLanguage(t.getLanguage("en"));
}

bool isGap(const std::string& letter) { return letter == " " || letter == "_"; }

// The item's word in the activity language (step shared by both pickers).
std::string wordOf(const Value& item) {
    const std::string lang = activityLanguage();
    // The item is const but its table is shared, so this write and the one of `word` below reach
    // the caller's own record. getGameAsset therefore works on a deep copy.
    if (!item.get("loc").isTable()) item.set("loc", Value(Table::make()));
    Value loc = item.get("loc").get(lang);
    std::string w =
        loc.isString() ? loc.asString() : translations().getText(lang, item.get("id").asString());
    // Just one "&" is removed: "&&a" becomes "&a".
    if (!w.empty() && w[0] == '&') w.erase(0, 1);
    w = lowerAZ(w);
    item.set("word", w);
    return w;
}

bool hasItems(const Value& items, const char* who) {
    if (items.isTable() && items.size() > 0) return true;
    tlog(std::string(who) + ": no items to choose from");
    return false;
}

}  // namespace

long long draw(long long n) {
    // A list of one takes no draw at all, so a scripted sequence needs no entry for it.
    if (n <= 1) return 1;
    long long v = drawFn() ? drawFn()(n) : engine::runtime().random(1, n);
    // A replacement function may answer outside the range: with n = 3, a 7 becomes 3 and a 0
    // becomes 1. Callers index with the result unchecked.
    return std::clamp(v, 1LL, n);
}

void setDraw(Draw d) { drawFn() = std::move(d); }

// The bytes 110, 195, 169 ("né") give two parts, "n" and "é": the step of 2 passes over the second
// byte, which would otherwise become a letter too.
std::vector<std::string> splitWord(const std::string& word) {
    std::vector<std::string> out;
    for (size_t i = 0; i < word.size();) {
        // A 195 with a byte after it starts a two-byte letter; at the very end it
        // is a letter by itself (nothing is read past the text).
        const size_t n =
            (static_cast<unsigned char>(word[i]) == 195 && i + 1 < word.size()) ? 2 : 1;
        out.push_back(word.substr(i, n));
        i += n;
    }
    return out;
}

Value jumbleArray(const Value& list) {
    auto t = list.asTable();
    Value out(Table::make());
    if (!t) return out;
    std::vector<Value> items = std::move(t->items());
    // A moved-from vector has no defined content, so the clear is what guarantees that the
    // caller's list ends up empty.
    t->items().clear();
    for (auto& v : jumbleArray(items)) out.push(std::move(v));
    return out;
}

std::string jumbleWord(const std::string& word) {
    // Spaces and underscores go before the shuffle, so that the first letter of
    // the result is never the word's own first letter (for two letters or more).
    std::vector<std::string> letters;
    for (auto& l : splitWord(word))
        if (!isGap(l)) letters.push_back(std::move(l));
    std::string out;
    for (const auto& l : jumbleArray(letters)) out += l;
    return out;
}

std::string getLetterName(const std::string& letter) {
    return corelib::commonUI::getLetterName(letter);
}

std::string lowerAZ(const std::string& text) {
    std::string s = text;
    for (auto& ch : s)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    return s;
}

std::string letterImagePath(const std::string& letter) {
    return std::string(ASSET_FOLDER) + "letters/images/" + getLetterName(lowerAZ(letter)) + ".png";
}

// The two parts change case in opposite directions: the folder goes to capitals ("fr" gives "FR")
// and the letter to lower case.
std::string letterWavPath(const std::string& letter, const std::string& language) {
    std::string lang = language.empty() ? activityLanguage() : language;
    for (auto& ch : lang)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    return std::string(ASSET_FOLDER) + "letters/" + lang + "/" + getLetterName(lowerAZ(letter)) +
           ".wav";
}

std::string upper(const std::string& text) { return Translations::upper(text); }

Value deepCopy(const Value& record) { return engine::deepCopy(record); }

std::optional<RandomAsset> getRandomGameAsset(const Value& items) {
    if (!hasItems(items, "getRandomGameAsset")) return std::nullopt;
    RandomAsset a;
    a.position = size_t(draw(static_cast<long long>(items.size())));
    a.item = items.at(a.position);
    if (!a.item.isTable()) {
        tlog("getRandomGameAsset: item " + std::to_string(a.position) + " is not a record");
        // The stand-alone record goes into the result only. The list keeps its odd value, and
        // `position` still points at it, so a caller can remove it.
        a.item = Value(Table::make());
    }
    a.word = wordOf(a.item);
    return a;
}

// The results of getRandomGameAsset are used without a test because the copy never gets below one
// item. With a limit of 6 and words of 8, 9 and 4 bytes: the 8 is drawn first and stays in the
// copy, then the 9 and the 8 are drawn and dropped, and the 4 left over is returned.
std::optional<GameAsset> getGameAsset(const Value& items, size_t maxLength) {
    if (!hasItems(items, "getGameAsset")) return std::nullopt;
    Value copy = gameTools::deepCopy(items);
    auto drawn = getRandomGameAsset(copy);
    if (drawn->word.size() <= maxLength) return GameAsset{drawn->item, drawn->word};
    // Stays false past the loop only for a list of one item, which the first draw has already
    // measured.
    bool dropped = false;
    while (copy.size() > 1) {
        drawn = getRandomGameAsset(copy);
        if (drawn->word.size() <= maxLength) return GameAsset{drawn->item, drawn->word};
        // The position holds for the copy as it was at this draw, so the removal has to come
        // before the next one.
        copy.asTable()->removeAt(drawn->position);
        dropped = true;
    }
    // The one item left is taken when it fits, even though the one drawn last
    // was dropped; otherwise the one drawn last, whatever its length.
    if (dropped) {
        Value last = copy.at(1);
        if (last.isTable()) {
            std::string w = wordOf(last);
            if (w.size() <= maxLength) return GameAsset{last, w};
        }
    }
    return GameAsset{drawn->item, drawn->word};
}

// ---- Word group ----

void LetterPicture::sayLetter(std::function<void()> done) const {
    corelib::commonUI::voiceLetter(letter, std::move(done));
}

void WordGroup::setColor(double r, double g, double b) {
    for (auto& l : letters) l.picture->setFillColor({r, g, b, 1});
}

void WordGroup::hide() {
    for (auto& l : letters) l.picture->alpha = 0;
}

void WordGroup::fadeAllIn() {
    for (auto& l : letters) {
        engine::TweenParams p;
        p.props = {{"alpha", 1}};
        p.time = 1000;
        engine::tweenTo(l.picture, p);
    }
}

// The map sorts its keys as text, so "letter10" comes before "letter2". Use `letters` to go
// through the word in order.
std::map<std::string, std::shared_ptr<engine::Image>> WordGroup::getLetters() const {
    std::map<std::string, std::shared_ptr<engine::Image>> out;
    for (size_t i = 0; i < letters.size(); ++i)
        out["letter" + std::to_string(i + 1)] = letters[i].picture;
    return out;
}

void WordGroup::spell(std::function<void()> done) {
    for (auto& l : letters) {
        // A fade still running, from fadeAllIn for instance, would raise the opacity again after
        // it is set to 0 below.
        engine::runtime().tweens().cancel(l.picture.get());
        l.picture->alpha = 0;
    }
    currentCount = 0;
    spellFrom(0, std::move(done));
}

// Handles one letter, then calls itself with the next index from the callback. The index past the
// end closes the chain and runs `done`, which for a group without pictures happens before spell
// returns.
void WordGroup::spellFrom(size_t index, std::function<void()> done) {
    if (index >= letters.size()) {
        if (done) done();
        return;
    }
    currentCount = int(index) + 1;
    // Both the voice and the fade must end before the next letter.
    auto pending = std::make_shared<int>(2);
    // The callbacks hold the group weakly, so a spelling in progress does not keep it alive; once
    // it is gone, `done` is not called. shared_from_this needs a group owned by a shared_ptr, as
    // drawWholeWord makes it.
    std::weak_ptr<WordGroup> weak = std::static_pointer_cast<WordGroup>(shared_from_this());
    // The fade and the voice each get a copy of this function, but both copies share one counter:
    // the first to end brings it to 1 and returns, the second brings it to 0 and moves on. A voice
    // that ends at once therefore cannot skip the fade.
    auto step = [weak, pending, index, done]() {
        if (--*pending > 0) return;
        if (auto self = weak.lock()) self->spellFrom(index + 1, done);
    };
    engine::TweenParams p;
    p.props = {{"alpha", 1}};
    p.time = 1000;
    p.onComplete = step;
    engine::tweenTo(letters[index].picture, p);
    letters[index].sayLetter(step);
}

// Measures one point of the first picture with the anchor offset and again without it, then moves
// the group by the difference. If x goes from 100 to 160 in the parent's units, the group moves by
// -60 and the picture stays put. A second call returns at once, so the shift is not applied twice.
void WordGroup::pinAnchor() {
    if (!anchorChildren) return;
    if (letters.empty() || !parent()) {
        anchorChildren = false;
        return;
    }
    const auto& l1 = *letters[0].picture;
    // A child's origin on the screen includes the group's anchor offset.
    const engine::Point before = l1.localToContent(0, 0);
    anchorChildren = false;
    const engine::Point after = l1.localToContent(0, 0);
    // Back into the parent's units.
    const engine::Point pb = parent()->contentToLocal(before.x, before.y);
    const engine::Point pa = parent()->contentToLocal(after.x, after.y);
    x += pb.x - pa.x;
    y += pb.y - pa.y;
}

std::shared_ptr<WordGroup> drawWholeWord(const std::string& word) {
    auto g = std::make_shared<WordGroup>();
    engine::display::stage().insert(g);
    g->word = word;
    const auto parts = splitWord(word);
    for (size_t k = 1; k <= parts.size(); ++k) {
        const std::string& letter = parts[k - 1];
        if (isGap(letter)) continue;
        const std::string path = letterImagePath(letter);
        // A letter without a picture leaves its place empty, like a space, and
        // has no voice.
        if (!engine::files::exists(path, engine::BaseDir::Resources)) {
            tlog("no letter picture " + path + ", left as a gap");
            continue;
        }
        auto pic = engine::display::newImage(g.get(), path, engine::BaseDir::Resources);
        if (!pic) continue;
        // The place counts gaps while the name counts pictures: in "a b" with pictures 100 wide,
        // "a" stands at 100 as letter1 and "b" at 300 as letter2.
        pic->x = double(k) * pic->width();
        pic->y = 0;
        pic->name = "letter" + std::to_string(g->letters.size() + 1);
        corelib::commonUI::preloadVoiceLetter(letter);
        g->letters.push_back({pic, letter});
    }
    g->letterCount = int(g->letters.size());
    g->anchorChildren = true;
    g->anchorX = g->anchorY = 0.5;
    return g;
}

}  // namespace app::gameTools
