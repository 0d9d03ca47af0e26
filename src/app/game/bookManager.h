// The book pager ("scripts.game.bookManager"): leads a reader through the pages
// of a book kept in the documents folder. For each page it builds a page record
// (picture, banner and sound paths, the page text), opens the page scene
// "scenes.bookreader.bookpage" on page 1 with page 2 ready, and answers the page
// scene's callback: "pageDone" when the reader leaves a page forwards, "back"
// when the reader goes back; the answer is the page to hold ready next, or nil.
// Pages always speak French, and the page count is not bounded above.
#pragma once

#include "engine/value.h"

namespace app {

class BookManager {
  public:
    static constexpr const char* kPageScene = "scenes.bookreader.bookpage";

    int page = 0;        // the page being shown; 0 before the first
    engine::Value data;  // the book: path, languages, pageNb, pages, prefix, img, audio
    engine::Value loc;   // the book's text file ("page_1", ...), empty when missing

    // Keeps the book, reads its first language's text file, and goes to the page
    // scene (400 ms) with data = page 1, nextdata = page 2 (absent for one page)
    // and callback = pageCallback; then page is 1.
    void start(const engine::Value& book);
    // The record of page id (the book's own, completed in place, or a new one);
    // nil above pageNb.
    engine::Value getPage(int id);
    // "pageDone" or "back": the page to hold ready, or nil; other statuses: nil.
    engine::Value pageCallback(const std::string& status);
    // <path>/<lang>.json of the documents folder, decoded; nil when unreadable.
    engine::Value loadLoc(const std::string& lang);
};

BookManager& bookManager();

}  // namespace app
