// A sky of one vertical gradient with a picture of one colour turning about its
// middle over it (soft rays). Turned every frame across the whole screen, the
// picture is sampled once into a table by radius and angle; a turn is then a
// shift along the angle, and each pixel one look-up in the table and one in
// the blends of its row's sky.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/region.h"

namespace engine {

class TurningPicture : public DisplayObject {
  public:
    // A sky of w x h (top to bottom colours) with the picture at path, drawn at
    // its own size, about the middle. A missing picture leaves the sky.
    TurningPicture(double w, double h, Color top, Color bottom, const std::string& path,
                   BaseDir base = BaseDir::Resources);
    ~TurningPicture() override;

    // Degrees, clockwise, as a picture's rotation turns it.
    double angle = 0;
    // The picture's rows shift sideways by up to this many pixels, as the wobble
    // filter shifts them (0: none).
    double wobble = 0;

    bool hasPicture() const { return pictureW_ > 0; }
    // Drawn from its table (a picture of one colour, once the table is made),
    // not turned plainly; waits up to waitMs for the table.
    bool fromTable(double waitMs = 0) const;
    // How many times round its middle the picture repeats as its table keeps
    // it (one turn in that many); 1 for none, or before the table is made.
    int repeats() const;
    const char* typeName() const override { return "turningPicture"; }
    void drawContent(RenderBackend& be, double alpha) const override;
    void digestLook(LookDigest& d) const override;
    bool opaqueInBounds() const override { return top_.a >= 1 && bottom_.a >= 1; }
    std::optional<double> getProperty(std::string_view key) const override;
    bool setProperty(std::string_view key, double v) override;

  private:
    struct Table;
    struct Placed;
    struct Job {
        std::mutex mutex;
        std::condition_variable ready;
        std::atomic<bool> done{false};
        std::unique_ptr<Table> table;
    };
    // Null for a picture of more than one colour.
    static std::unique_ptr<Table> makeTable(const std::vector<std::uint32_t>& pixels, int w, int h);
    const Table* table() const;
    bool drawStraight(std::uint32_t* px, int stride, const Matrix& to,
                      const std::vector<PixelRect>& clip, double alpha) const;
    void drawPlainly(RenderBackend& be, double alpha) const;
    const Placed* placedFor(const Matrix& to) const;

    Color top_, bottom_;
    std::string path_;
    BaseDir base_;
    double pictureW_ = 0, pictureH_ = 0;
    mutable std::unique_ptr<Table> table_;    // null: the picture is drawn plainly
    mutable std::shared_ptr<Job> job_;        // the table being made
    mutable std::shared_ptr<Texture> plain_;  // for backends that take no straight drawing
    mutable std::unique_ptr<Placed> placed_;
};

// The sky and picture at the middle of parent's content area, filling it.
std::shared_ptr<TurningPicture> newTurningPicture(Group* parent, double w, double h, Color top,
                                                  Color bottom, const std::string& path,
                                                  BaseDir base = BaseDir::Resources);

}  // namespace engine
