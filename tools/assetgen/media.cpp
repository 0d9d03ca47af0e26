// Puzzle masks, plain pictures, and sounds, spoken words and videos made by
// the command-line tools ffmpeg and espeak-ng.
#include <SDL.h>
#include <SDL_image.h>
#include <cairo.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "assetgen.h"

extern char** environ;

namespace assetgen {
namespace {

using nlohmann::json;

Size sizeOf(const std::string& s) {
    Size r;
    if (std::sscanf(s.c_str(), "%dx%d", &r.w, &r.h) != 2 || r.w < 1 || r.h < 1)
        throw Error("bad size \"" + s + "\"");
    return r;
}

void savePng(cairo_surface_t* surf, const std::string& path) {
    makeDirs(std::filesystem::path(path).parent_path().string());
    std::string tmp = path + ".tmp";
    cairo_status_t st = cairo_surface_write_to_png(surf, tmp.c_str());
    if (st != CAIRO_STATUS_SUCCESS) throw Error("cannot write " + path);
    std::filesystem::rename(tmp, path);
}

// A ".jpg" is JPEG data: cairo writes only PNG, so its pixels go through
// SDL_image's JPEG encoder. Cairo's pixels are premultiplied; a backdrop is
// opaque, and anything that is not is laid on white first.
void saveJpeg(cairo_surface_t* surf, const std::string& path) {
    makeDirs(std::filesystem::path(path).parent_path().string());
    cairo_surface_flush(surf);
    const int w = cairo_image_surface_get_width(surf), h = cairo_image_surface_get_height(surf);
    const int stride = cairo_image_surface_get_stride(surf);
    const unsigned char* px = cairo_image_surface_get_data(surf);
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) throw Error("cannot write " + path + ": " + SDL_GetError());
    for (int y = 0; y < h; ++y) {
        auto* src = reinterpret_cast<const std::uint32_t*>(px + size_t(y) * stride);
        auto* dst = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(out->pixels) +
                                                     size_t(y) * out->pitch);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = src[x], under = 255 - (p >> 24);
            auto ch = [&](int shift) {
                return std::min(255u, ((p >> shift) & 255) + under) << shift;
            };
            dst[x] = 0xFF000000u | ch(16) | ch(8) | ch(0);
        }
    }
    const std::string tmp = path + ".tmp";
    const int rc = IMG_SaveJPG(out, tmp.c_str(), 90);
    SDL_FreeSurface(out);
    if (rc != 0) throw Error("cannot write " + path + ": " + IMG_GetError());
    std::filesystem::rename(tmp, path);
}

// By the name: JPEG data for ".jpg", PNG for every other name.
void savePicture(cairo_surface_t* surf, const std::string& path) {
    if (std::filesystem::path(path).extension() == ".jpg")
        saveJpeg(surf, path);
    else
        savePng(surf, path);
}

// Arguments go straight to the program, never through a shell.
void run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw Error(args[0] + " could not be started");
    int status = 0;
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string line;
        for (const auto& a : args) line += a + " ";
        throw Error("failed: " + line);
    }
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string p = path;
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find(':', start);
        std::string dir =
            p.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

const std::vector<std::string> kBitexact = {"-fflags",   "+bitexact",     "-flags",
                                            "+bitexact", "-map_metadata", "-1"};

std::vector<std::string> ffmpegHead() {
    return {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-threads", "1"};
}

std::vector<std::string> mp3Tail(const std::string& out) {
    std::vector<std::string> a = {"-ac", "1", "-ar", "22050", "-c:a", "libmp3lame", "-b:a", "48k"};
    a.insert(a.end(), kBitexact.begin(), kBitexact.end());
    a.push_back(out);
    return a;
}

void runPool(std::vector<std::function<void()>>& tasks, int jobs) {
    std::atomic<size_t> next{0};
    std::mutex m;
    std::string firstError;
    std::vector<std::thread> pool;
    for (int t = 0; t < jobs; ++t)
        pool.emplace_back([&] {
            for (size_t i; (i = next++) < tasks.size();) {
                try {
                    tasks[i]();
                } catch (const std::exception& e) {
                    std::lock_guard lock(m);
                    if (firstError.empty()) firstError = e.what();
                }
            }
        });
    for (auto& t : pool) t.join();
    if (!firstError.empty()) throw Error(firstError);
}

}  // namespace

void writePuzzles(const std::string& tableText, const std::string& assetsRoot, int jobs) {
    json table = json::parse(tableText);
    const Size size = sizeOf(table.at("size").get<std::string>());
    std::vector<std::function<void()>> tasks;
    for (const json& set : table.at("sets")) {
        const std::string name = set.at("name").get<std::string>();
        const int cols = set.at("cols").get<int>(), lines = set.at("lines").get<int>();
        if (cols < 1 || lines < 1 || size.w % cols || size.h % lines)
            throw Error("puzzle " + name + ": the grid must divide " + std::to_string(size.w) +
                        "x" + std::to_string(size.h));
        const std::string dir = assetsRoot + "/puzzle/" + name;
        makeDirs(dir);
        writeTextFile(dir + "/setData.json", json{{"cols", cols}, {"lines", lines}}.dump() + "\n");
        // Each piece's mask is drawn on its own, side by side with the others.
        for (int i = 1; i <= cols * lines; ++i)
            tasks.push_back([=] {
                const double cw = double(size.w) / cols, ch = double(size.h) / lines;
                const double r = std::min(cw, ch) * 0.16;
                // Tab of the edge right of (line, col) or below it: it belongs to one of
                // the two neighbours and is a hole in the other, so the masks tile.
                auto rightTabOut = [](int l, int c) { return (l + c) % 2 == 0; };
                auto downTabOut = [](int l, int c) { return (l + c) % 2 == 1; };
                const int l = (i - 1) / cols, c = (i - 1) % cols;
                cairo_surface_t* surf =
                    cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.w, size.h);
                cairo_t* cr = cairo_create(surf);
                cairo_set_source_rgba(cr, 1, 1, 1, 1);
                cairo_rectangle(cr, c * cw, l * ch, cw, ch);
                cairo_fill(cr);
                auto tab = [&](double cx, double cy, bool add) {
                    cairo_set_operator(cr, add ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_CLEAR);
                    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
                    cairo_fill(cr);
                };
                const double off = r * 0.6;
                if (c + 1 < cols)  // right edge
                    tab((c + 1) * cw + (rightTabOut(l, c) ? off : -off), (l + 0.5) * ch,
                        rightTabOut(l, c));
                if (c > 0)  // left edge: the left neighbour's right tab
                    tab(c * cw + (rightTabOut(l, c - 1) ? off : -off), (l + 0.5) * ch,
                        !rightTabOut(l, c - 1));
                if (l + 1 < lines)
                    tab((c + 0.5) * cw, (l + 1) * ch + (downTabOut(l, c) ? off : -off),
                        downTabOut(l, c));
                if (l > 0)
                    tab((c + 0.5) * cw, l * ch + (downTabOut(l - 1, c) ? off : -off),
                        !downTabOut(l - 1, c));
                cairo_destroy(cr);
                savePng(surf, dir + "/piece" + std::to_string(i) + ".png");
                cairo_surface_destroy(surf);
            });
    }
    runPool(tasks, jobs);
}

// A large picture cut into square tiles, line by line from the top-left and
// numbered from 1, each written as the path with "{index}" replaced; the last
// column and line are cut at the picture's edge, and tiles listed in `skip`
// are left out (content whose tiles may be missing).
static void writeTiles(cairo_surface_t* surf, const json& img, const std::string& path,
                       const std::string& assetsRoot) {
    const int side = img.at("tile").get<int>();
    const auto at = path.find("{index}");
    if (side < 1 || at == std::string::npos)
        throw Error(path + ": a tiled picture needs \"tile\" > 0 and \"{index}\" in its path");
    std::set<int> skip;
    if (img.contains("skip"))
        for (const json& n : img.at("skip")) skip.insert(n.get<int>());
    const int w = cairo_image_surface_get_width(surf), h = cairo_image_surface_get_height(surf);
    const int columns = w / side + 1, lines = h / side + 1;
    for (int line = 0; line < lines; ++line)
        for (int column = 0; column < columns; ++column) {
            const int index = line * columns + column + 1;
            const int x0 = column * side, y0 = line * side;
            const int tw = std::min(side, w - x0), th = std::min(side, h - y0);
            if (skip.count(index) || tw < 1 || th < 1) continue;
            cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th);
            cairo_t* cr = cairo_create(tile);
            cairo_set_source_surface(cr, surf, -x0, -y0);
            cairo_paint(cr);
            cairo_destroy(cr);
            std::string name = path;
            name.replace(at, 7, std::to_string(index));
            savePicture(tile, assetsRoot + "/" + name);
            cairo_surface_destroy(tile);
        }
}

// One picture of the images table, drawn and written.
static void writeImage(const json& img, const std::string& assetsRoot) {
    const std::string path = img.at("path").get<std::string>();
    const Size size = sizeOf(img.at("size").get<std::string>());
    // Text only where the table gives it (a text button, a card naming its
    // content, a sign): never the file's own name.
    std::string label = img.value("label", std::string());
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.w, size.h);
    cairo_t* cr = cairo_create(surf);
    if (img.value("mask", false)) {
        // A mask: the white rounded shape of the picture on black.
        const double r = std::min(size.w, size.h) * 0.12;
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_new_path(cr);
        cairo_arc(cr, size.w - r, r, r, -M_PI / 2, 0);
        cairo_arc(cr, size.w - r, size.h - r, r, 0, M_PI / 2);
        cairo_arc(cr, r, size.h - r, r, M_PI / 2, M_PI);
        cairo_arc(cr, r, r, r, M_PI, 1.5 * M_PI);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
    } else if (img.contains("spots")) {
        std::vector<Spot> spots;
        for (const json& sp : img.at("spots"))
            spots.push_back(
                {sp.at(0).get<double>(), sp.at(1).get<double>(), sp.at(2).get<double>()});
        drawHalves(cr, size.w, size.h, spots, hashText(img.value("seed", path)));
    } else {
        Look look;
        if (img.contains("shape"))
            look = parseShape(img.at("shape").get<std::string>(), path);
        else if (std::filesystem::path(path).extension() == ".jpg")
            look.shape = Shape::Scene;  // a backdrop: opaque to its corners
        // `seed`: pictures of one thing (a series' character) share its looks; a
        // booth and its counter overlay share the colour of their folder.
        look.seed = hashText(img.value("seed", path));
        if (!img.contains("seed") && (look.shape == Shape::Booth || look.shape == Shape::Counter))
            look.seed = hashText(std::filesystem::path(path).parent_path().string());
        look.light = img.value("light", false);
        look.name = std::filesystem::path(path).stem().string();
        drawPicture(cr, 0, 0, size.w, size.h, label, look);
    }
    cairo_destroy(cr);
    if (img.contains("dots")) {
        // The coverage dots of a mask, read from the picture just drawn.
        const std::string dots = assetsRoot + "/" + img.at("dots").get<std::string>();
        makeDirs(std::filesystem::path(dots).parent_path().string());
        writeTextFile(dots, dotsJson(surf));
    }
    if (img.contains("tile"))
        writeTiles(surf, img, path, assetsRoot);
    else
        savePicture(surf, assetsRoot + "/" + path);
    cairo_surface_destroy(surf);
}

void writeImages(const std::string& tableText, const std::string& assetsRoot, int jobs) {
    const json table = json::parse(tableText);
    // Every row writes files of its own (the table refuses two rows on one path),
    // so the rows are drawn side by side.
    std::vector<std::function<void()>> tasks;
    for (const json& img : table.at("images"))
        tasks.push_back([&img, &assetsRoot] { writeImage(img, assetsRoot); });
    runPool(tasks, jobs);
}

namespace {

// One sound for ffmpeg to write: its input arguments ("-i file" or a lavfi
// graph) and the output's options ending in the output path.
struct Encode {
    std::vector<std::string> input, output;
    std::string removeAfter;  // a spoken word's temporary WAV
};

// Many sounds through one ffmpeg run: starting the program costs far more
// than encoding a short sound, so each run takes a batch, every input mapped
// to its own output.
void encodeBatch(const std::vector<Encode>& batch) {
    auto a = ffmpegHead();
    for (const Encode& e : batch) a.insert(a.end(), e.input.begin(), e.input.end());
    for (size_t k = 0; k < batch.size(); ++k) {
        a.insert(a.end(), {"-map", std::to_string(k) + ":a"});
        a.insert(a.end(), batch[k].output.begin(), batch[k].output.end());
    }
    run(a);
    for (const Encode& e : batch)
        if (!e.removeAfter.empty()) std::filesystem::remove(e.removeAfter);
}

std::vector<std::string> wavTail(const std::string& out) {
    std::vector<std::string> t = {"-ac", "1", "-ar", "22050", "-c:a", "pcm_s16le"};
    t.insert(t.end(), kBitexact.begin(), kBitexact.end());
    t.push_back(out);
    return t;
}

bool isWav(const std::string& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".wav") == 0;
}

}  // namespace

void writeMedia(const std::string& soundsTable, const std::string& voicesTable,
                const std::string& videosTable, const std::string& assetsRoot, int jobs) {
    for (const char* tool : {"ffmpeg", "espeak-ng"})
        if (!onPath(tool))
            throw Error(std::string(tool) +
                        " is needed to make the sounds and videos; install it (scripts/setup.sh)");
    auto outPath = [&](const std::string& rel) {
        std::string p = assetsRoot + "/" + rel;
        makeDirs(std::filesystem::path(p).parent_path().string());
        return p;
    };

    const json sounds = json::parse(soundsTable), voices = json::parse(voicesTable),
               videos = json::parse(videosTable);
    // First the spoken words (espeak-ng starts fast) and the videos; then the
    // sounds and the MP3 voices in batches.
    std::vector<std::function<void()>> first;
    std::vector<Encode> encodes;
    for (const json& s : sounds.at("sounds")) {
        const std::string out = outPath(s.at("path").get<std::string>());
        if (s.contains("music")) {
            // A tune from its note table, synthesised to WAV first.
            const std::string spec = s.at("music").dump();
            if (isWav(out)) {
                first.push_back([spec, out] {
                    writeMusic(spec, out + ".tmp");
                    std::filesystem::rename(out + ".tmp", out);
                });
                continue;
            }
            const std::string wav = out + ".wav";
            first.push_back([spec, wav] { writeMusic(spec, wav); });
            encodes.push_back({{"-i", wav}, mp3Tail(out), wav});
            continue;
        }
        // A ".wav" name gets plain 16-bit PCM, every other one MP3.
        encodes.push_back({{"-f", "lavfi", "-i", s.at("lavfi").get<std::string>()},
                           isWav(out) ? wavTail(out) : mp3Tail(out),
                           ""});
    }

    for (const json& group : voices.at("voices")) {
        std::string lang = group.at("lang").get<std::string>();
        std::string dir = group.at("dir").get<std::string>();
        const std::string format = group.value("format", std::string("mp3"));
        if (format != "mp3" && format != "wav")
            throw Error("voices of " + dir + ": format is \"mp3\" or \"wav\"");
        for (auto& [name, text] : group.at("items").items()) {
            std::string out = outPath(dir + "/" + name + "." + format);
            std::string words = text.get<std::string>();
            if (format == "wav") {
                first.push_back([out, words, lang] {
                    std::string tmp = out + ".tmp";
                    run({"espeak-ng", "-v", lang, "-s", "150", "-w", tmp, "--", words});
                    std::filesystem::rename(tmp, out);
                });
                continue;
            }
            const std::string wav = out + ".wav";
            first.push_back([wav, words, lang] {
                run({"espeak-ng", "-v", lang, "-s", "150", "-w", wav, "--", words});
            });
            encodes.push_back({{"-i", wav}, mp3Tail(out), wav});
        }
    }

    for (const json& v : videos.at("videos")) {
        std::string out = outPath(v.at("path").get<std::string>());
        Size size = sizeOf(v.value("size", std::string("160x120")));
        double seconds = v.value("seconds", 2.0);
        int tone = v.value("tone", 440);
        char src[128], snd[64];
        std::snprintf(src, sizeof src, "testsrc=size=%dx%d:rate=15:duration=%g", size.w, size.h,
                      seconds);
        std::snprintf(snd, sizeof snd, "sine=frequency=%d:duration=%g", tone, seconds);
        std::string s1 = src, s2 = snd;
        first.push_back([out, s1, s2] {
            auto a = ffmpegHead();
            a.insert(a.end(),
                     {"-f",       "lavfi",   "-i",           s1,          "-f",       "lavfi",
                      "-i",       s2,        "-c:v",         "libx264",   "-preset",  "veryfast",
                      "-pix_fmt", "yuv420p", "-x264-params", "threads=1", "-c:a",     "aac",
                      "-b:a",     "32k",     "-ac",          "1",         "-shortest"});
            a.insert(a.end(), kBitexact.begin(), kBitexact.end());
            a.push_back(out);
            run(a);
        });
    }
    runPool(first, jobs);

    // As many batches as workers, so that each starts ffmpeg once.
    const size_t per = std::max<size_t>(1, (encodes.size() + jobs - 1) / size_t(jobs));
    std::vector<std::function<void()>> batches;
    for (size_t at = 0; at < encodes.size(); at += per) {
        std::vector<Encode> batch(encodes.begin() + long(at),
                                  encodes.begin() + long(std::min(encodes.size(), at + per)));
        batches.push_back([batch] { encodeBatch(batch); });
    }
    runPool(batches, jobs);
}

}  // namespace assetgen
