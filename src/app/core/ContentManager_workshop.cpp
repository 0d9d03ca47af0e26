// The workshop book index of the user: loaded, saved, new books and their updates.
#include <cmath>

#include "app/core/ContentManager.h"
#include "app/core/ContentManager_shared.h"
#include "engine/numbers.h"

namespace app {

using engine::BaseDir;
using engine::Table;
namespace files = engine::files;
using namespace contentmanager;

std::optional<std::pair<std::string, std::string>> ContentManager::getWorkshopContentFile() {
    Value uid = contentServices().getUserId();
    std::string id = str(uid);
    if (id.empty()) {
        // Books are the child's and live on the device: without an account the
        // device's own user holds them (the web service only shares them).
        llog("No user yet: the workshop of the device's own user");
        id = kDeviceUser;
    }
    const std::string folder = "user" + id;
    if (!safeComponent(folder)) {
        llog("Refused user id for the workshop folder");
        return std::nullopt;
    }
    return std::make_pair(contentPath() + "/workshop/" + folder + "/content.json", folder);
}

Value ContentManager::loadWorkshopContent() {
    auto f = getWorkshopContentFile();
    if (!f) {
        llog("No user yet, define first before loading content !!");
        return Value();
    }
    Value index = data["workshopContent"];
    // A different user starts from an empty index, never from the last user's.
    if (!index.isTable() || (index["user"].isString() && index["user"].strRef() != f->second))
        index = tbl();
    if (!files::exists(f->first, userContentDir())) saveData(f->first, index, userContentDir());
    Value read = GetJSONData(f->first, userContentDir());
    if (read.isTable())
        index = read;
    else
        llog(" ERROR loading from " + f->first);
    if (!index["currentBook"].isNumber()) index.set("currentBook", 0);
    index.set("user", f->second);
    data.set("workshopContent", index);
    return index;
}

void ContentManager::saveWorkshopContent() {
    auto f = getWorkshopContentFile();
    if (!f) {
        llog("No user yet, define first before loading content !!");
        return;
    }
    // The index in memory may still be another account's (a login since the last
    // set-up): it is never written over this account's file.
    Value index = data["workshopContent"];
    if (index["user"].isString() && index["user"].strRef() != f->second) {
        llog("Workshop index of " + index["user"].strRef() + " not saved for " + f->second);
        return;
    }
    if (!files::exists(f->first, userContentDir()))
        llog("Creating user directory");
    else
        llog("workshop content file " + f->first + " exists so not creating");
    saveData(f->first, index, userContentDir());
}

Value ContentManager::newBook(const std::string& title, const std::string& author,
                              const std::string& language) {
    Value index = data["workshopContent"];
    auto file = getWorkshopContentFile();
    if (!index["user"].isString() || (file && index["user"].strRef() != file->second))
        index = loadWorkshopContent();
    if (!index.isTable() || !index["user"].isString()) {
        llog("No workshop index loaded; no book made");
        return Value();
    }
    const std::string lang = safeComponent(language) ? language : "none";
    const std::string user = index["user"].strRef();
    // A damaged index may hold any number: kept within the whole numbers a
    // double holds exactly, every count that worked before stays as it was.
    const double current = index["currentBook"].asNumber(0);
    const long long n = engine::clampedTo<long long>(current, -(1ll << 52), 1ll << 52, 0) + 1;
    if (double(n - 1) != std::trunc(current))
        llog("workshop index: currentBook " + index["currentBook"].asString() +
             " is no book count; " + std::to_string(n - 1) + " used");
    index.set("currentBook", n);
    const std::string id = "book" + std::to_string(n);
    Value book = tbl();
    book.set("fullid", "workshop." + user + "." + id);
    book.set("id", id);
    book.set("licence", user);
    book.set("source", user);
    book.set("type", "books");
    book.set("sourcetype", "workshop");
    book.set("prefix", "page_");
    book.set("status", "WIP");
    book.set("img", "jpg");
    const std::string platform = contentServices().platformName();
    book.set("audio", platform == "Android" ? "3gp" : platform == "iPhone OS" ? "aif" : "mp3");
    book.set("languages", Value(Table::array({Value(lang)})));
    Value t = tbl();
    t.set(lang, title);
    book.set("title", t);
    if (!author.empty()) book.set("author", author);
    book.set("pageNb", 0);
    const std::string path = contentPath() + "/books/" + user + "/" + id;
    book.set("path", path);
    index.set(str(book["fullid"]), book);
    files::makeDir(path + "/img", userContentDir());
    files::makeDir(path + "/mp3/" + lang, userContentDir());
    saveData(path + "/content.json", book, userContentDir());
    saveWorkshopContent();
    return book;
}

void ContentManager::updateWorkshopBook(const Value& book) {
    if (!book.isTable()) return;
    const std::string fullid = str(book["fullid"]);
    const std::string path = str(book["path"]);
    auto parts = fullIdParts(fullid);
    if (parts.size() != 3 || !fullIdSafe(parts) || !safePath(path)) {
        llog("Refused workshop book " + fullid);
        return;
    }
    auto file = getWorkshopContentFile();
    if (file && str(data["workshopContent"]["user"]) != file->second) loadWorkshopContent();
    // Without a user no index was ever loaded: the book's own record is still written.
    if (!data["workshopContent"].isTable()) data.set("workshopContent", tbl());
    data["workshopContent"].set(fullid, book);
    saveData(path + "/content.json", book, userContentDir());
    saveWorkshopContent();
}

Value ContentManager::getWorkshopActivities(const std::string& type) {
    loadWorkshopContent();
    Value out = tbl();
    for (const auto& [k, v] : members(data["workshopContent"]))
        if (v.isTable() && str(v["type"]) == type) out.set(k, v);
    return out;
}

}  // namespace app
