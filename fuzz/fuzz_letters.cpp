// The letters' stroke tables on any text, through their own readers:
//   byte 0 even: "letters2.json", the dot strokes. What it reads writes out and
//     reads back to the same letters, lines and points (the editor saves what
//     it was given), and every point is finite.
//   byte 0 odd: "letters.json", the Bezier curves. Every letter it holds is
//     built into its curves as the tracing game builds them and traced from
//     start to end: the traced point is finite and stays with the curves'
//     strokes in order.
// The games that draw them are the games target's.
#include <cmath>

#include "app/game/letterCurves.h"
#include "app/game/letterStrokes.h"
#include "engine/display.h"
#include "fuzz/fuzz.h"
#include "fuzz/session.h"

namespace {

namespace ls = app::letterStrokes;
namespace lc = app::letterCurves;

constexpr size_t kMostLetters = 64, kMostCurves = 32;
const engine::Logger flog("FUZZ");

void strokes(std::string_view text) {
    const ls::Strokes read = ls::parse(text);
    for (const auto& [letter, lines] : read.letters())
        for (const auto& line : lines)
            for (const auto& p : line)
                fuzz::check(std::isfinite(p.x) && std::isfinite(p.y), "a point at no place");
    const std::string written = ls::toText(read);
    const ls::Strokes again = ls::parse(written);
    fuzz::check(again.letters().size() == read.letters().size(), "letters lost on the way back");
    for (size_t i = 0; i < read.letters().size(); ++i) {
        const auto& [l1, lines1] = read.letters()[i];
        const auto& [l2, lines2] = again.letters()[i];
        fuzz::check(l1 == l2 && lines1.size() == lines2.size(), "a letter changed on the way back");
        for (size_t k = 0; k < lines1.size(); ++k) {
            fuzz::check(lines1[k].size() == lines2[k].size(), "a line changed on the way back");
            for (size_t j = 0; j < lines1[k].size(); ++j)
                fuzz::check(lines1[k][j].x == lines2[k][j].x && lines1[k][j].y == lines2[k][j].y,
                            "a point moved on the way back");
        }
    }
    fuzz::check(ls::toText(again) == written, "the file changes when saved twice");
}

void curves(std::string_view text) {
    fuzz::Session::get();  // curves are display objects
    lc::standInForResources(lc::ResourceStandIn{true, std::string(text)});
    engine::Value table = lc::readResources(flog);
    lc::standInForResources(std::nullopt);
    fuzz::check(table.isTable(), "the curve table is no record");
    auto layer = engine::display::newGroup();
    size_t letters = 0;
    for (const auto& [letter, v] : table.asTable()->entries()) {
        if (++letters > kMostLetters) break;
        engine::Value list = lc::lettersOf(table, letter);
        lc::Curves built;
        for (size_t i = 1; i <= list.size() && built.size() < kMostCurves; ++i)
            if (list.at(i).isTable())
                built.push_back(app::curveFactory::setupCurve(list.at(i), false, layer.get()));
        const auto strokes = lc::strokesOf(built);
        fuzz::check(strokes.size() == built.size(), "a curve without a stroke");
        int last = 1;
        for (double t = 0; t < 1; t += 0.05) {
            auto dot = lc::currentDot(built, t);
            if (!dot) continue;
            fuzz::check(std::isfinite(dot->x) && std::isfinite(dot->y),
                        "a traced point at no place");
            fuzz::check(dot->curve < built.size() && dot->stroke >= last,
                        "the tracing goes back a stroke");
            last = dot->stroke;
        }
        for (auto& c : built) c->clean();
    }
    layer->removeSelf();
}

}  // namespace

std::vector<std::string> fuzz::seeds() {
    using namespace std::string_literals;
    std::vector<std::string> s{"\0"s + resourceFile(ls::kResourcePath),
                               "\1"s + resourceFile(lc::kResourceFile)};
    for (auto hostile : {"\0{\"a\":[[[1,2],[1e400,3],[\"4\",5]],7,[]],\"b\":{\"x\":1}}"s,
                         "\0[1,2]"s, "\0{\"\\u00e9\":[[[0.1,1e-320]]]}"s,
                         "\1{\"a\":[{\"points\":[{\"x\":1e308,\"y\":-1e308},{\"x\":1,\"y\":1}]}]}"s,
                         "\1{\"a\":[{\"points\":[]},{\"points\":[{\"x\":5,\"y\":5}]},7]}"s,
                         "\1{\"a\":{\"points\":1}}"s})
        s.push_back(hostile);
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    fuzz::Watchdog dog(10, "a stroke table");
    if (data[0] % 2 == 0)
        strokes(text);
    else
        curves(text);
    fuzz::done();
    return 0;
}
