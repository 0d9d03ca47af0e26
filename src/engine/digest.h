// Message digests as lower-case hexadecimal text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine::digest {

// Bytes as lower-case hexadecimal text, two digits a byte.
std::string hex(std::string_view bytes);

std::string md5Hex(std::string_view data);
std::string sha1Hex(std::string_view data);
// Of a whole file; nothing when it cannot be read.
std::optional<std::string> fileMd5Hex(const std::string& path);
std::optional<std::string> fileSha1Hex(const std::string& path);

}  // namespace engine::digest
