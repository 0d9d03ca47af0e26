// The jigsaw "scenes.games.puzzle": a picture cut into pieces by the masks of a
// puzzle set. The pieces are first shown assembled, fly apart to the left and
// top bands when the countdown ends (none hiding another, smaller when the
// bands cannot hold them whole), and the child drags each back; a piece
// released near its place snaps in with a sound, a star burst and a flash.
// With every piece in, the pieces flash white and vanish, the picture fades in
// and the game is won.
//
// The animated jigsaw (puzzleanimation.h) is this scene's self-playing twin and
// builds its pieces with the same module.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/game/miniGameScene.h"
#include "engine/log.h"

namespace scenes {

class Puzzle : public app::MiniGameScene {
  public:
    static constexpr const char* kName = "scenes.games.puzzle";
    static constexpr double maskWidth = 1600, maskHeight = 1200;
    static constexpr double maxDist = 50;                     // the snap tolerance, exclusive
    static constexpr double kLeftBand = 250, kTopBand = 200;  // the scatter's bands
    static constexpr double kScatterMargin = 4;  // a scattered piece stays this far inside
    // Of a scattered piece, the most the pieces over it may cover: the child sees
    // and takes each one.
    static constexpr double kMostCovered = 0.2;

    struct Piece {
        std::shared_ptr<engine::Group> group;
        // Pictures of the shadow and of the outline filled with the picture, each
        // drawn once from its polygon.
        engine::DisplayObjectRef shadow, outline;
        int nb = 0;  // also id and target
        bool isPlaced = false;
        std::vector<engine::Point> outlineData;  // mask pixels from the mask's top-left
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        double fakeX = 0, fakeY = 0;  // the centre of its cell on the screen
        engine::Point destination;    // its scatter place in a band
        double translationX = 0, translationY = 0;
        // Its scale while it waits scattered (outline and shadow, each about its
        // centre): below 1 when the bands cannot hold every piece whole; taken, it grows.
        double scatterScale = 1;
        engine::Point rest;  // where the group stands when the piece is in its place
        bool isFocus = false;
        double markX = 0, markY = 0;
        double basex = 0, basey = 0;              // the outline's resting offset in the piece
        double shadowBaseX = 0, shadowBaseY = 0;  // the shadow's
        double outlineW = 0, outlineH = 0;        // reference units
        std::shared_ptr<Drag> drag;
    };

    void onCreate() override;
    void onDestroy() override;

    // Settled at creation.
    std::string set;
    int nbColumns = 0, nbLines = 0, nbPieces = 0;
    std::string texture;
    engine::BaseDir textureDir = engine::BaseDir::Resources;
    double iWidth = 0, iHeight = 0;
    double ratio = 0, maskRatio = 0, scale = 0;
    double playW = 0, playH = 0, centreX = 0, centreY = 0;
    std::vector<engine::Point> destinations;  // the scatter's, before the draw
    double outlineWidth = 7;                  // the white outline, reference units

    std::shared_ptr<engine::Image> puzzleImage;
    std::vector<std::shared_ptr<Piece>> pieceArray;  // by number, from 0
    bool finished = false;

    void resetGame();
    // The scatter, at the countdown's last step.
    virtual void movePieces();
    void puzzleFinished();

  protected:
    // The animated twin's differences.
    bool animated = false;
    virtual void settlePicture();
    virtual void writeFrameOptions();
    virtual void afterFrame() {}
    // Where the piece's group stands when its picture lies on the whole one:
    // a released piece is tested against it and set on it.
    virtual engine::Point restOf(const Piece& p) const;
    virtual void onPlaced(Piece&) {}
    // Ends the game once the finishing effect is over (the twin does not).
    virtual void finishingEnd() { won(); }
    // The brightness the whole picture fades in from.
    virtual double pictureFlash() const { return 1; }
    virtual const engine::Logger& log() const;

    void addPieces();
    // Shows the piece at `s` times its size, about its centre.
    static void sizePiece(Piece& p, double s);
    // The piece's shadow and outline as polygons; bakePiece draws them into
    // pictures and shows the piece.
    void drawOutline(Piece& p, double scale);
    void bakePiece(Piece& p);
    // Draws the pieces not drawn yet and aims the scatter (before it starts).
    void bakeAll();
    void flashToBack(Piece& p);

    // How far a piece reaches from its point each way.
    struct Reach {
        double left = 0, right = 0, top = 0, bottom = 0;
        engine::Bounds at(engine::Point p) const {
            return {p.x - left, p.y - top, p.x + right, p.y + bottom};
        }
    };
    // A point for each piece (later ones drawn over earlier ones), wholly on the
    // screen, taken among the places `allowed` lets it have, where the pieces over
    // each cover at most kMostCovered of it; among those the one that leans most
    // to its `prefer`red point and has the least `penalty`. False when some piece
    // found no such place (it then takes the least covered one).
    bool spread(const std::vector<Reach>& reach, const std::vector<engine::Point>& prefer,
                const std::function<bool(size_t, const engine::Bounds&)>& allowed,
                const std::function<double(const engine::Bounds&)>& penalty,
                std::vector<engine::Point>& out) const;

  private:
    static constexpr int kPiecesAFrame = 4;
    std::vector<std::shared_ptr<Piece>> toBake;
    ListenerKey baker = 0;
    bool standIn = false;    // the whole picture shown while pieces wait to be drawn
    bool scattered = false;  // the scatter aimed for these pieces
    void computeDestinations();
    void aimScatter();
    void attachDrag(const std::shared_ptr<Piece>& p);
};

}  // namespace scenes
