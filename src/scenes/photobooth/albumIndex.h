// The photo album index: "album/photobooth/content.json" in the documents
// folder, where the photo booth counts its photos (`nb`, the number of the last
// photo written; `format`, the file-name prefix; `minID` and `maxID`, the lowest
// and highest numbers found by the last rebuild). The photo booth game writes
// it; the album and the reader rebuild it from the photo files.
#pragma once

#include <optional>
#include <string>

#include "engine/value.h"

namespace scenes::photobooth {

inline constexpr const char* kAlbumFolder = "album/photobooth";
inline constexpr const char* kIndexFile = "album/photobooth/content.json";

// The index record; nothing when the file is absent or holds no JSON object.
engine::Value loadConf();
// Writes the record as the index (the album folder is made when missing).
void saveConf(const engine::Value& record);
// Rebuilds the record from the photo files of the album folder and writes it:
// `nb` and `maxID` the highest photo number, `minID` the lowest; nothing (and
// `nb` 0 written, `minID` and `maxID` left alone) when no photo is found.
engine::Value scanFiles(engine::Value record);

// "album/photobooth/<prefix><n>.jpg"
std::string photoFile(long n, const std::string& prefix = "photo");
// The photo number of a folder entry: the name up to its first dot must be
// followed by exactly "jpg", and its stem from the sixth character on must be a
// whole number; nothing otherwise.
std::optional<long> photoNumber(const std::string& entryName);

}  // namespace scenes::photobooth
