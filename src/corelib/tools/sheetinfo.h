// Sprite-sheet descriptors: where each frame of a sheet lies in its texture,
// found by module name ("Assets.animation.countdown" describes the texture
// "Assets/animation/countdown.png") and kept for the run once loaded.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {
class ImageSheet;
struct SheetOptions;
}  // namespace engine

namespace corelib {

// One row of a sheet, in pixels of a texture of the sheet's content size.
struct SheetFrame {
    int x = 0, y = 0, width = 0, height = 0;
    // Trimmed frames: the rectangle sits at (sourceX, sourceY) in a full frame
    // of sourceWidth by sourceHeight, the rest transparent.
    bool hasSource = false;
    int sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
    // False for a row whose rectangle failed the check on loading: its fields
    // are zero and it draws nothing; its name is not in the frame index.
    bool valid = true;

    int fullWidth() const { return hasSource ? sourceWidth : width; }
    int fullHeight() const { return hasSource ? sourceHeight : height; }
    bool operator==(const SheetFrame&) const = default;
};

// The image-sheet options handed to the engine as they stand.
struct SheetOptions {
    std::vector<SheetFrame> frames;  // row n (from 1) is frames[n - 1]
    int sheetContentWidth = 0;
    int sheetContentHeight = 0;
};

// A descriptor that cannot be had: no such module, or data that is not a sheet.
struct SheetError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SheetInfo {
  public:
    // The same record at every call.
    const SheetOptions& getSheet() const { return sheet_; }
    // Row of a frame name (exact match), or nothing. Never logs, never fails.
    std::optional<int> getFrameIndex(std::string_view name) const;
    int getFrameCount() const { return int(sheet_.frames.size()); }
    // Every usable frame name and its row.
    const std::unordered_map<std::string, int>& frameIndex() const { return frameIndex_; }
    // Module name or file the record came from, for log lines.
    const std::string& origin() const { return origin_; }

    // Builds a record from JSON text in either form: the descriptor form
    // ({"sheet": {"frames", "sheetContentWidth", "sheetContentHeight"},
    // "frameIndex": {name: row}}) or the frame-list form of content packs
    // ({"frames": [{"filename", "frame", "spriteSourceSize", "sourceSize"}],
    // "meta": {"size"}}), whose frames all carry source fields (a frame without
    // spriteSourceSize and sourceSize is its own full frame) and are named by
    // file name without a trailing ".png". Every rectangle is checked against the
    // texture size; a row that fails is kept (rows keep their numbers) but
    // draws nothing and has no name. Throws SheetError for text that is not a
    // sheet (broken JSON, no frames, no usable texture size).
    static std::shared_ptr<const SheetInfo> fromJson(std::string_view text,
                                                     std::string_view origin = "");

  private:
    SheetOptions sheet_;
    std::unordered_map<std::string, int> frameIndex_;
    std::string origin_;
};

// The descriptor of a module, read on first use from the resources
// ("Assets.home.home@2x" -> "Assets/home/home@2x.json") and the same record on
// every later request. Throws SheetError when the module has no descriptor or
// the name is not a module name (empty parts, slashes, control characters).
std::shared_ptr<const SheetInfo> loadSheetInfo(std::string_view moduleName);

// Names both ways: "Assets.animation.countdown" <-> "Assets/animation/countdown.png".
std::string sheetTexturePath(std::string_view moduleName);
std::string sheetModuleName(std::string_view texturePath);
// The data file of a data module, relative to the resources.
std::string moduleDataPath(std::string_view moduleName);
bool isModuleName(std::string_view moduleName);

// Factor from descriptor pixels to the pixels of the texture actually loaded:
// 2 for a "@2x" twin of twice the size, 1 for the plain texture.
struct TextureScale {
    double x = 1, y = 1;
};
TextureScale textureScale(const SheetOptions& sheet, int textureWidth, int textureHeight);

// The engine's image sheet of a module's texture with its descriptor's frames
// (rejected rows stay in place and draw nothing). Null and a log line when the
// module has no descriptor or its texture cannot be loaded.
std::shared_ptr<engine::ImageSheet> loadImageSheet(std::string_view moduleName);
// The one conversion of a descriptor's rows to the engine's sheet options.
engine::SheetOptions engineSheetOptions(const SheetInfo& info);
std::shared_ptr<engine::ImageSheet> imageSheetFor(const SheetInfo& info,
                                                  const std::string& texturePath);

// Forgets every loaded descriptor (tests that swap the resources folder).
void clearSheetCache();

}  // namespace corelib
