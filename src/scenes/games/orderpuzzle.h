// The picture strip puzzle "scenes.games.orderpuzzle": a random picture of the
// series' bank cut into numbered vertical strips, laid out shuffled in a row.
// The child drags strips sideways; a strip dragged into another slot swaps
// with the strip there. With every strip in its slot the numbers are said from
// the left, each pulsing and turning green, and the game is won.
//
// StripPuzzle is the strip module it shares with the word strip puzzle
// (wordpuzzle.h): the slots, the strips, dragging and swapping, the win check
// and the finishing sequence.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/game/miniGameScene.h"
#include "engine/log.h"

namespace scenes {

class StripPuzzle : public app::MiniGameScene {
  public:
    static constexpr double left = 250;  // the frame's leftWidth: the row starts there

    struct Strip {
        std::shared_ptr<engine::Group> group;
        engine::DisplayObjectRef img;          // its slice of the picture
        std::shared_ptr<engine::Rect> border;  // the picture part's outline
        std::shared_ptr<engine::Rect> tab;
        std::shared_ptr<engine::Text> nb_txt;
        int target = 0;  // also nb and id: the slot where it belongs
        int currentPos = 0;
        bool isFocus = false;
        double markX = 0;
        std::string label;
        engine::TweenHandle glide;
        std::shared_ptr<Drag> drag;
    };

    void onCreate() override;
    void onHide() override;
    void onDestroy() override;

    // Geometry (content units).
    int n = 0;              // strips and slots
    int slices = 0;         // equal slices the picture is cut into (n, or the word's length)
    double A = 0, B = 0;    // the play area
    double cx = 0, cy = 0;  // its centre
    double r = 0, W = 0, H = 0, c = 0;
    double i2x(int k) const { return left + (k - 0.5) * c; }
    int x2i(double x) const { return int(std::floor((x - left) / c)) + 1; }
    double limitX(double x) const { return std::clamp(x, left + c / 2, left + (n - 0.5) * c); }

    std::vector<std::shared_ptr<Strip>> strips;      // by number, from 0
    std::vector<std::shared_ptr<Strip>> pieceArray;  // slot k at [k - 1]
    std::shared_ptr<engine::Image> puzzleImage;
    bool solved = false;
    bool won_ = false;

    void resetGame();
    bool isSolved() const;

  protected:
    // ---- The game's part ----
    // Reads the entry: the picture (path, base), n, slices and the labels; false
    // (after a log line) when there is nothing to cut.
    virtual bool prepare() = 0;
    virtual void writePictureOptions() {}
    virtual void preloadVoice(int k) = 0;
    // Says strip k's label, then calls done (also when it cannot be said).
    virtual void sayStrip(int k, std::function<void()> done) = 0;
    // After the last strip: the end voice, then done.
    virtual void sayEnd(std::function<void()> done) { done(); }
    // The shuffle never leaves strip 1 in slot 1 (when there are two or more).
    virtual bool keepFirstOut() const { return false; }
    virtual void onSolved() {}
    virtual const engine::Logger& log() const = 0;

    std::string picture;
    engine::BaseDir pictureBase = engine::BaseDir::Resources;
    std::vector<std::string> labels;  // by strip, from 0

  private:
    void addPieces();
    void buildStrip(int k);
    void moveStrip(const std::shared_ptr<Strip>& s, double x);
    void glideTo(Strip& s);
    void puzzleFinished();
    void playNext(int k);
    void hidePiece(Strip& s);
    bool stopped_ = false;
};

class OrderPuzzle : public StripPuzzle {
  public:
    static constexpr const char* kName = "scenes.games.orderpuzzle";
    engine::Value pictureRecord;

  protected:
    bool prepare() override;
    void writePictureOptions() override;
    void preloadVoice(int k) override;
    void sayStrip(int k, std::function<void()> done) override;
    const engine::Logger& log() const override;
};

}  // namespace scenes
