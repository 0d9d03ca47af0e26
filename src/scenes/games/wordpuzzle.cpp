/*
 * Picks a random word record, splits its word into letters and gives them to the strip puzzle as
 * labels. prepare must succeed before the voice methods run, because they index the letters it
 * fills; each of its failed checks logs the cause and returns false. The closing voice uses the
 * English name, whatever language is spelt.
 */
#include "scenes/games/wordpuzzle.h"

#include "app/Languages/translations.h"
#include "app/core/contentServices.h"
#include "app/game/contentNumbers.h"
#include "corelib/ui/commonUi.h"
#include "engine/files.h"
#include "engine/numbers.h"
#include "engine/runtime.h"

namespace scenes {

using engine::BaseDir;
using engine::Value;

namespace {

const engine::Logger wlog("WORDPUZZLE");

std::string activityLanguage() {
    auto& t = app::translations();
    return t.getSecondaryLanguage(t.getLanguage("en"));
}

}  // namespace

const engine::Logger& WordPuzzle::log() const { return wlog; }

// The lead byte alone sets the length, and a stray continuation byte (0x80 to 0xBF) counts as one
// letter. The five bytes of "été" yield "é", "T", "é".
std::vector<std::string> WordPuzzle::lettersOf(const std::string& word) {
    std::vector<std::string> out;
    for (size_t i = 0; i < word.size();) {
        const auto lead = static_cast<unsigned char>(word[i]);
        size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // A cut-off character at the end is taken as it stands.
        len = std::min(len, word.size() - i);
        std::string letter = word.substr(i, len);
        if (len == 1 && letter[0] >= 'a' && letter[0] <= 'z')
            letter[0] = char(letter[0] - 'a' + 'A');
        out.push_back(letter);
        i += len;
    }
    return out;
}

bool WordPuzzle::prepare() {
    const Value settings = contentData.get("settings");
    const Value images = settings.get("images");
    const size_t count = images.isTable() ? images.size() : 0;
    if (count == 0) {
        wlog(entryName() + ": no word in its settings \"images\"");
        return false;
    }
    // The draw runs from 1 to count, both included, so an empty list has to be refused before it.
    record = images.at(size_t(engine::runtime().random(1, (long long)count)));
    const std::string lang = activityLanguage();
    const std::string image = record.get("image").asString();
    english = record.get("en").asString();
    const std::string word = record.get(lang).asString();
    if (!record.isTable() || image.empty() || english.empty() || word.empty()) {
        wlog(entryName() + ": the word record of \"images\" lacks its image, its en or its " +
             lang + " word");
        return false;
    }
    // Both names come from content and become file names: checked first; a
    // refused one counts as a missing file.
    if (!app::safeComponent(image) || !app::safeComponent(english)) {
        wlog(entryName() + ": refused file names in the word record of \"images\"");
        return false;
    }
    letters = lettersOf(word);
    for (const auto& l : letters) wordText += l;
    const int L = int(letters.size());
    // With five letters, pieces = 3 gives n = 3 and pieces = 9 gives n = 5; slices stays 5 in both
    // cases.
    n = L;
    const Value pieces = settings.get("pieces");
    if (!pieces.isNil())  // no strip beyond the word; one a letter when refused
        if (auto v = app::contentNumbers::count(pieces, 1, 1000, {entryName(), "pieces"}))
            n = std::min(*v, L);
    slices = L;
    labels = letters;

    const std::string folder = contentData.get("path").asString();
    // An empty folder adds no leading slash. The folder comes from content too and the name checks
    // did not cover it, so the joined path is tested as a whole.
    picture = folder.empty() ? image : folder + "/" + image;
    if (!app::safePath(picture)) {
        wlog("refused picture path \"" + picture + "\"");
        return false;
    }
    // The resources win when both places hold the picture.
    if (engine::files::exists(picture, BaseDir::Resources))
        pictureBase = BaseDir::Resources;
    else if (engine::files::exists(picture, BaseDir::Caches))
        pictureBase = BaseDir::Caches;
    else {
        wlog("no picture \"" + picture + "\" in the resources nor the caches");
        return false;
    }
    return true;
}

// k counts from 1 up to letters.size(); 0 would wrap round to a huge index.
void WordPuzzle::preloadVoice(int k) {
    corelib::commonUI::preloadVoiceLetter(letters[size_t(k - 1)]);
}

void WordPuzzle::sayStrip(int k, std::function<void()> done) {
    corelib::commonUI::voiceLetter(letters[size_t(k - 1)], std::move(done));
}

void WordPuzzle::sayEnd(std::function<void()> done) {
    corelib::commonUI::voiceItem(english, std::move(done));
}

void WordPuzzle::onSolved() { wlog("FINITO !"); }

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.wordpuzzle", scenes::WordPuzzle);
