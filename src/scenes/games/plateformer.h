// The runner engine and the platform game "scenes.games.plateformer".
//
// Runner: a side-scrolling world read from a theme file in the game's folder
// (layers back to front, each scrolling at its list position x `layerSpeed`
// units a second, their decor recycled as it leaves the screen), an animated
// character from the folder's sheet that keeps one place on screen, and a
// card slot: a question's cards come in from the right, the first card the
// character touches is the answer, and the next question comes once the cards
// have scrolled out. Ten right answers win.
//
// Plateformer: gravity, a tap makes the character jump, platforms that carry
// it only from above, and two cards a question, one high and one low, never
// the answer on the same row three times running. The race game
// (scenes/games/smartrace.h) replaces the steps marked virtual.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/game/miniGameScene.h"
#include "engine/files.h"

namespace scenes {

class Runner : public app::MiniGameScene {
  public:
    static constexpr double kLayerSpeed = 100;  // units a second per layer position
    static constexpr int maxQuestions = 10;
    static constexpr double kAssetSize = 128;
    static constexpr double kCharacterFrameMs = 50;
    static constexpr double kCountdownDelayMs = 200;
    static constexpr double kWinFadeMs = 2500;
    static constexpr double kBodyWeight = 100;  // density x display area

    // One key of a layer's `layerImage`.
    struct Key {
        std::string name;                             // also the contact key of its images
        engine::Value info;                           // layerImageInfo
        engine::Value list;                           // layerImageList
        std::deque<engine::DisplayObjectRef> images;  // on display, in x order
        // From info, checked once: the first picture's x (pixels), the line's
        // y (a share of the height), the room after each picture and the most
        // added at random (pixels).
        double x = 0, y = 0, gap = 0, randGap = 0;
    };
    struct Layer {
        std::shared_ptr<engine::Group> group;
        int speed = 1;          // the list position, from 1
        std::vector<Key> keys;  // decor keys first, "question" last
    };
    struct Card {
        std::shared_ptr<engine::Group> group;
        engine::DisplayObjectRef card, picture;
        std::shared_ptr<engine::Sprite> burst;
        engine::Value item;
        bool isAnswer = false;
        int number = 0;  // in its question, from 1 (platform game: 1 high, 2 low)
    };

    // ---- The world ----
    std::shared_ptr<engine::Group> sceneLayer;
    std::vector<Layer> layers;
    std::vector<std::shared_ptr<Card>> cards;  // the "question" key's list
    std::shared_ptr<engine::Sprite> character;
    int characterLayer = 0;   // list position of the character's layer (0: none)
    double characterX = 0;    // saved x, in its layer's units
    double decorHeight = -1;  // the ground line
    engine::Value theme;

    // ---- Game state ----
    int currentQuestion = 1;
    bool validMove = true;
    double layerSpeed = kLayerSpeed;
    double lastFrameTime = 0;
    double characterLastY = 0;
    double assetSize = kAssetSize;

    // The picture file of a theme entry inside the game's folder, or "" (and a
    // log line) when the name is not a plain relative path below "/".
    std::string themeFile(const engine::Value& entry) const;

  protected:
    // ---- What each game gives ----
    virtual const char* themeName() const = 0;
    virtual const char* logTag() const = 0;
    // Where the theme, the decor and the sheet are read.
    virtual engine::BaseDir worldDir() const;
    // The game's own per-frame steps once play is on (dt in seconds).
    virtual void update(double dt) = 0;
    // Steps 3 to 5 of the next question: ask, lay the cards at x.
    virtual void askQuestion(double x) = 0;
    // One card of a question's n cards.
    virtual std::shared_ptr<Card> createTarget(const engine::Value& item, int number, int count,
                                               double x) = 0;
    virtual void createCharacter(Layer& layer);
    // The character's start y before its move (platform game -230).
    virtual double characterStartY() const { return -230; }
    virtual void addCharacterBody();
    virtual engine::DisplayObjectRef createImage(Layer& layer, Key& key, const engine::Value& entry,
                                                 double x, double y);
    virtual double imageDensity(const engine::DisplayObject& img) const;
    // The ground line set by the first "ground" image.
    virtual double groundLine(const engine::Value& entry, const engine::DisplayObject& img,
                              double y) const;
    // Run before a key is scrolled (the platform switch).
    virtual void beforeKey(Key&) {}
    // A contact between two keyed objects while validMove holds.
    virtual void contact(engine::DisplayObject& a, engine::DisplayObject& b);

    // ---- The engine's steps ----
    void drawWorld();
    void resetGame();
    void nextQuestion(double x);
    void removeQuestion();
    // Scrolls every layer by dt and recycles what left the screen (step 4).
    void scrollLayers(double dt);
    // The right or wrong outcome of a touched card.
    void touchCard(Card& card);
    // The card's two pictures at assetSize (card picture, then the item's).
    // Each picture from the first folder that has it.
    std::shared_ptr<Card> makeCard(const engine::Value& item, int number, double x, double y,
                                   const std::vector<engine::BaseDir>& cardDirs,
                                   const std::vector<engine::BaseDir>& itemDirs);
    // The cards' items of a new question (the picker sets it on the frame); nil for none.
    engine::Value pickQuestion(const std::string& difficulty);
    // Rotation 0, no sideways or turning speed.
    void keepUpright();
    virtual bool bringCharacterForwardAtBuild() const { return true; }
    // "plateform" bodies start switched off (the platform game's switch).
    virtual bool switchesPlatforms() const { return true; }
    // The per-frame event.
    void enterFrame();
    // The shared start of both games, up to the frame.
    void createRunner(const std::string& mode, double gravityY);
    engine::BaseDir contentFolder() const;
    void say(const std::string& line) const;  // a log line under the game's tag
    std::string folder;                       // the entry's `path`
    Key* questionKey = nullptr;
    Layer* questionLayer = nullptr;
    double randomGap(const Key& key) const;
    std::shared_ptr<engine::ImageSheet> sheet_;

    void onDestroy() override;
};

class Plateformer : public Runner {
  public:
    static constexpr const char* kName = "scenes.games.plateformer";
    static constexpr double jumpForce = 105;
    static constexpr double spacebetweenAssetAndPlateform = 190;
    static constexpr double kGravity = 35;

    // "none", "start" (going up), "fall" (coming down or in the air after a jump).
    std::string jumpState = "none";
    int NbTopAnswers = 0, NbBottomAnswers = 0;

    void onCreate() override;
    void onShow() override;

    void characterJump();
    void plateformEnable(Key& key);
    // Card heights: 1 high, 2 low.
    double cardY(int number) const;

  protected:
    const char* themeName() const override { return "plateformer_theme.json"; }
    const char* logTag() const override { return "PLATEFORMER"; }
    void update(double dt) override;
    void askQuestion(double x) override;
    std::shared_ptr<Card> createTarget(const engine::Value& item, int number, int count,
                                       double x) override;
    void beforeKey(Key& key) override;
    void contact(engine::DisplayObject& a, engine::DisplayObject& b) override;
    void addCharacterBody() override;
};

}  // namespace scenes
