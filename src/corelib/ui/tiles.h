// Content tiles and thumbnails of the shared controls (`commonUI`): the tile of
// a content entry with its back, masked thumbnail and marks, the magazine-mode
// tile, the tile-shaped text button, and the thumbnail download that fills a
// placeholder once the picture has arrived from the object-storage bucket.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/display.h"
#include "engine/value.h"

namespace corelib::commonUI {

using engine::DisplayObjectRef;
using engine::Value;

constexpr double tileWidth = 220;
constexpr double tileHeight = 154;

// The tile of a content entry (or of a copy the screen changed); its data is
// the record and a tap bounces it, then performs the record's action. In
// magazine mode (configuration `magazineMode`) the result of drawMagTile.
DisplayObjectRef drawTile(const Value& data, const std::string& license = "");
// Set by the first tile of the "magazine" series: tiles are drawn unmasked from
// then on. The process-wide state's `magMode` is this flag.
bool& magMode();
// drawTile named "tile.<fullid>", with the "new" badge of the interface language
// inside its corner (so the centred tile keeps its bounds) when `marks` holds the
// entry's full id.
DisplayObjectRef drawMarkedTile(const Value& entry, const std::string& license, const Value& marks);
// The bare thumbnail at the configured `thumbs` size, with the record as data.
DisplayObjectRef drawMagTile(const Value& data, const std::string& license = "");
// A rounded, labelled button shaped like a tile (label or title, width, height,
// radius, lineWidth, color, outercolor on 0..255), with a hidden glow layer.
DisplayObjectRef fakeTile(const Value& data);

// A placeholder that becomes "thumb/<name>.png" of the content folder when its
// download ends; null when a download of that file already runs or the name
// cannot be a file name.
DisplayObjectRef downloadThumb(const std::string& name, double width, double height);
// options: name, ext|extension ("png"), dir ("thumb"), width, height, text (name).
// A kept file that does not decode is replaced.
DisplayObjectRef downloadImage(const Value& options);
// What downloadImage shows until its picture arrives: a white w x h rectangle
// (the group's first child) under the caption in black, app font at size 20.
// Also what stands in for a picture whose download is already running.
std::shared_ptr<engine::Group> captionPlaceholder(const std::string& caption, double w, double h);
// The picture at data.path in the read-only resources at data.width x data.height.
DisplayObjectRef getImgRect(const Value& data);
// Forgets every pending download: those still running are filed but replace
// no placeholder.
void clearImageList();

// The picture from the content folder, else the read-only resources; sized
// when both width and height are given; null when neither folder has it.
DisplayObjectRef loadLocalImage(const std::string& path, double width = 0, double height = 0);

// Whether an id or name from outside data may become one file-name part:
// not empty, no "/", "\\", "..", NUL or control character, not "." alone.
bool isSafeName(std::string_view name);
// Whether a relative path from outside data stays inside its base folder.
bool isSafeRelativePath(std::string_view path);

// Whether a download of the file name ("<name>.<extension>") is pending.
bool isDownloadPending(const std::string& fileName);
// The address of a file in the bucket: the configuration's `s3Root` (a URL
// ending in "/") when set, else the bucket `s3Bucket` over https; "" when
// neither is configured.
std::string bucketUrl(const std::string& fileName);

// How a file is fetched (default: the engine's download, filing only a
// complete 2xx answer that is a picture). report gets every report before the
// end ({phase = "began"|"progress", bytesTransferred, bytesEstimated}); done(true)
// once the complete file is at destAbs.
using Fetcher = std::function<void(const std::string& url, const std::string& destAbs,
                                   std::function<void(const Value& report)> report,
                                   std::function<void(bool ok)> done)>;
void setFetcher(Fetcher fetcher);

void resetTilesForTests();

}  // namespace corelib::commonUI
