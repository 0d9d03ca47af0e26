/*
 * Turns a book's table into page records and keeps count of the page on show. start stores the
 * book and its text file, then hands the page scene two records and a callback; later pages go out
 * through that callback, which moves the count and answers with the neighbour to preload. data,
 * loc and page live in one shared instance, which the script functions and the scene's callback
 * both reach through bookManager(). start has to run first, since the other methods read data and
 * getPage also reads loc.
 */
#include "app/game/bookManager.h"

#include "app/core/contentServices.h"
#include "app/core/sceneManager.h"
#include "corelib/coreapp.h"
#include "corelib/coreutils.h"
#include "corelib/tools/Debug.h"
#include "engine/log.h"

namespace app {

namespace {

using engine::Table;
using engine::Value;

const engine::Logger llog("BOOKMANAGER");
// Whatever the book's languages, its pages are read and spoken in French.
constexpr const char* kPageLanguage = "fr";

// Pads page numbers for file names: 7 gives "07", while 12 and 100 stay as they are.
std::string twoDigits(int n) { return (n <= 9 ? "0" : "") + std::to_string(n); }

// A map field of the record, made (and kept on it) when absent.
Value mapField(const Value& record, const char* key) {
    Value v = record.get(key);
    if (!v.isTable()) {
        v = Value(Table::make());
        record.set(key, v);
    }
    return v;
}

const corelib::ModuleRegistration reg("scripts.game.bookManager", [] {
    auto m = Table::make();
    m->set("start", Value([](const engine::Args& a) {
               bookManager().start(a.empty() ? Value() : a[0]);
               return Value();
           }));
    m->set("getPage", Value([](const engine::Args& a) {
               return bookManager().getPage(int(a.empty() ? 0 : a[0].asInt()));
           }));
    m->set("pageCallback", Value([](const engine::Args& a) {
               return bookManager().pageCallback(a.empty() ? "" : a[0].asString());
           }));
    m->set("loadLoc", Value([](const engine::Args& a) {
               return bookManager().loadLoc(a.empty() ? "" : a[0].asString());
           }));
    return Value(m);
});

}  // namespace

BookManager& bookManager() {
    static BookManager b;
    return b;
}

Value BookManager::loadLoc(const std::string& lang) {
    const std::string path = data.get("path").asString();
    // The book's folder and language name a file: nothing outside the documents folder.
    if (!safePath(path) || !safeComponent(lang)) {
        llog("refusing the text file of book \"" + path + "\" in \"" + lang + "\"");
        return Value();
    }
    Value v = corelib::loadJson(path + "/" + lang + ".json", engine::BaseDir::Documents);
    return v.isTable() ? v : Value();
}

Value BookManager::getPage(int id) {
    if (id > data.get("pageNb").asNumber()) return Value();
    const std::string key = std::to_string(id);
    // Pages are keyed by the plain number as text, so page 7 is "7" here and "page_7" in loc, but
    // "07" in file names.
    Value record = data.get("pages").get(key);
    if (!record.isTable()) record = Value(Table::make());

    const std::string path = data.get("path").asString();
    const std::string prefix = data.get("prefix").asString();
    const std::string number = twoDigits(id);
    // The record's own file name wins; otherwise one is built, so prefix "p", page 7 and img "png"
    // give "p07.png".
    const std::string img = record.get("img").isString()
                                ? record.get("img").asString()
                                : prefix + number + "." + data.get("img").asString();
    Value audio = mapField(record, "audio");
    const std::string sound = audio.get(kPageLanguage).isString()
                                  ? audio.get(kPageLanguage).asString()
                                  : prefix + number + "." + data.get("audio").asString();
    // Text already on the record wins over the text file; a page with neither keeps its text nil.
    Value text = mapField(record, "text");
    if (text.get(kPageLanguage).isNil() && loc.get("page_" + key).isString())
        text.set(kPageLanguage, loc.get("page_" + key));
    const std::string banner =
        record.get("banner").isString() ? record.get("banner").asString() : "Masques_01.png";

    record.set("imgPath", path + "/img/" + img);
    record.set("bannerPath", path + "/img/" + banner);
    record.set("audioPath", path + "/mp3/" + kPageLanguage + "/" + sound);
    record.set("id", id);
    if (id == data.get("pageNb").asNumber()) record.set("lastPage", true);

    llog(std::string("page language ") + kPageLanguage);
    if (text.get(kPageLanguage).isString()) llog(text.get(kPageLanguage).asString());
    corelib::debugLogger().logTable("pageInfo", record);
    return record;
}

void BookManager::start(const Value& book) {
    data = book;
    page = 0;
    Value languages = book.get("languages");
    const std::string lang = languages.at(1).isString() ? languages.at(1).asString() : "fr";
    // loadLoc takes the folder from data and getPage takes text from loc, so data is set first,
    // then loc, and only then are the pages built.
    loc = loadLoc(lang);
    if (!loc.isTable()) loc = Value(Table::make());
    auto params = Table::make();
    params->set("data", getPage(1));
    params->set("nextdata", getPage(2));
    params->set("callback", Value([](const engine::Args& a) {
                    return bookManager().pageCallback(a.empty() ? "" : a[0].asString());
                }));
    sceneManager().gotoScene(kPageScene, "fade", 400, Value(params));
    page = 1;
}

Value BookManager::pageCallback(const std::string& status) {
    // With three pages, leaving page 1 makes the count 2 and answers page 3; leaving page 2 makes
    // it 3 and answers nil, as nothing follows.
    if (status == "pageDone") {
        ++page;
        return page < data.get("pageNb").asNumber() ? getPage(page + 1) : Value();
    }
    // Going back from page 3 makes the count 2 and answers page 1; from page 2 or 1 the count
    // rests at 1 and the answer is nil.
    if (status == "back") {
        --page;
        if (page <= 1) {
            page = 1;
            return Value();
        }
        return getPage(page - 1);
    }
    return Value();
}

}  // namespace app
