// The sample product's catalogues (the configured list, the saved catalogue the
// offline build reads, and the server's) and its entry folders name the same
// entries, with the same ids and timestamps, so the sample cannot drift.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#if __has_include("devserver/content.h")
#include "devserver/content.h"
#define SAMPLE_HAVE_DEVSERVER 1
#endif

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Entry = std::tuple<std::string, std::string, std::string>;  // type, licence, id

const fs::path kRes = KIDSAPP_TEST_RESOURCES;

Json readJson(const fs::path& p) {
    std::ifstream in(p);
    EXPECT_TRUE(in) << p;
    std::stringstream ss;
    ss << in.rdbuf();
    return Json::parse(ss.str(), nullptr, false);
}

std::string name(const Entry& e) {
    return std::get<0>(e) + "." + std::get<1>(e) + "." + std::get<2>(e);
}

std::string names(const std::set<Entry>& s) {
    std::string out;
    for (const auto& e : s) out += " " + name(e);
    return out;
}

std::set<Entry> minus(const std::set<Entry>& a, const std::set<Entry>& b) {
    std::set<Entry> out;
    for (const auto& e : a)
        if (!b.count(e)) out.insert(e);
    return out;
}

// Folders under content/ that are not catalogue entries: the word cards and
// the drawings' dots files are read from the resources by name, and the
// all-games, collection and news screens' descriptors and pictures, the photo
// booth's pictures and the news viewer's light bulb are not series; nor is the
// cloud that the train game reads from the resources by name.
bool notAnEntry(const Entry& e) {
    const auto& [type, licence, id] = e;
    if (type == "items" && licence == "Fimbo" && id == "nature") return true;
    return type == "words" || type == "dots" ||
           (type == "interface" && (licence == "games" || licence == "collection" ||
                                    licence == "news" || licence == "photobooth" ||
                                    licence == "discovery"));
}

std::set<Entry> folders() {
    std::set<Entry> out;
    for (const auto& t : fs::directory_iterator(kRes / "content")) {
        if (!t.is_directory()) continue;
        for (const auto& l : fs::directory_iterator(t.path())) {
            if (!l.is_directory()) continue;
            for (const auto& i : fs::directory_iterator(l.path()))
                if (i.is_directory())
                    out.insert({t.path().filename(), l.path().filename(), i.path().filename()});
        }
    }
    return out;
}

TEST(SampleCatalog, ListsAndEntryFoldersAgree) {
    const Json listed = readJson(kRes / "conf/catalog.json");
    const Json saved = readJson(kRes / "catalog.json");
    ASSERT_TRUE(listed.is_object());
    ASSERT_TRUE(saved.is_object() && saved["tree"].is_object() && saved["ts"].is_object());

    std::set<Entry> conf, tree, ts;
    for (const auto& [type, byLicence] : listed.items())
        for (const auto& [licence, ids] : byLicence.items())
            for (const auto& id : ids) conf.insert({type, licence, id.get<std::string>()});
    for (const auto& [type, byLicence] : saved["tree"].items())
        for (const auto& [licence, ids] : byLicence.items())
            for (const auto& [id, rec] : ids.items()) tree.insert({type, licence, id});
    for (const auto& [fullid, v] : saved["ts"].items()) {
        auto a = fullid.find('.'), b = fullid.find('.', a + 1);
        ASSERT_NE(b, std::string::npos) << fullid;
        ts.insert({fullid.substr(0, a), fullid.substr(a + 1, b - a - 1), fullid.substr(b + 1)});
    }

    std::set<Entry> entries;
    for (const auto& f : folders()) {
        if (notAnEntry(f)) continue;
        entries.insert(f);
        const auto& [type, licence, id] = f;
        const fs::path file = kRes / "content" / type / licence / id / "content.json";
        ASSERT_TRUE(fs::exists(file)) << name(f) << " has no content.json";
        const Json c = readJson(file);
        ASSERT_TRUE(c.is_object()) << file;
        // The entry's own record names its folder.
        EXPECT_EQ(c.value("type", type), type) << file;
        EXPECT_EQ(c.value("licence", licence), licence) << file;
        EXPECT_EQ(c.value("id", id), id) << file;
        EXPECT_EQ(c.value("fullid", name(f)), name(f)) << file;
        // The saved catalogue carries the entry's own timestamp.
        if (tree.count(f)) {
            EXPECT_EQ(saved["tree"][type][licence][id].value("ts", Json()), c.value("ts", Json()))
                << name(f);
            EXPECT_EQ(saved["ts"].value(name(f), Json()), c.value("ts", Json())) << name(f);
        }
    }
    EXPECT_TRUE(minus(conf, entries).empty())
        << "listed without a folder:" << names(minus(conf, entries));
    EXPECT_TRUE(minus(entries, conf).empty())
        << "folders not listed:" << names(minus(entries, conf));
    EXPECT_EQ(tree, conf) << "saved catalogue vs list:" << names(minus(tree, conf))
                          << " / missing:" << names(minus(conf, tree));
    EXPECT_EQ(ts, conf);

#ifdef SAMPLE_HAVE_DEVSERVER
    // The online build is offered the same entries.
    const Json server = devserver::content::catalogue(kRes.string());
    std::set<Entry> offered;
    for (const auto& [key, rec] : server.items()) {
        if (!rec.is_object() || key == "tree" || key == "thumbs") continue;
        offered.insert({rec.value("type", ""), rec.value("licence", ""), rec.value("id", "")});
    }
    EXPECT_EQ(offered, conf) << "server only:" << names(minus(offered, conf))
                             << " / not offered:" << names(minus(conf, offered));
#endif
}

}  // namespace
