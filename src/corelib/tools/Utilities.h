// Small shared conversions: JSON text, form encoding, JSON files, key counts,
// the store page and the JSON-array form of sprite sheets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/files.h"
#include "engine/value.h"

namespace corelib::Utilities {

using engine::Value;

// 40 lower-case hexadecimal digits.
std::string sha1Digest(std::string_view text);

std::string jsonEncode(const Value& v);   // "" for nil; functions are skipped
Value jsonDecode(std::string_view text);  // nil for text that does not decode
std::string urlEncode(std::string_view text);
std::string urlDecode(std::string_view text);

Value extractJsonDataAtPath(std::string_view path,
                            engine::BaseDir dir = engine::BaseDir::Documents);

// A sheet descriptor record: `sheet` {frames = {{x, y, width, height, sourceX,
// sourceY, sourceWidth, sourceHeight}...}, sheetContentWidth, sheetContentHeight},
// `frameIndex` (name without a trailing ".png" -> number from 1), `frameCount`, and
// the functions getSheet(), getFrameIndex(name), getFrameCount(). Read through
// corelib::SheetInfo::fromJson, so both forms agree: a row whose rectangle fails the
// check keeps its number but draws nothing and has no name.
// Throws std::runtime_error when the file cannot be read or is not a sheet.
Value convertSpriteSheetInfo(std::string_view path,
                             engine::BaseDir dir = engine::BaseDir::Documents);

size_t tablelength(const Value& t);  // list positions and named keys alike

// Opens the store page of the id (default: the configuration's ios_id).
bool appStore(const std::string& appStoreId = "", const std::string& androidPackage = "");

}  // namespace corelib::Utilities
