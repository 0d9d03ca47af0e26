// Picture headers: the pixel size of a PNG or a JPEG read from its first
// bytes, without decoding. The texture loader checks it against a limit before
// it decodes anything, and the app's size readers report it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine::picture {

enum class Format { Unknown, Png, Jpeg };

enum class Status {
    Ok,
    NotThisFormat,  // the signature is missing
    Truncated,      // the data ends before the size
    Malformed,      // the signature is there but the layout is not the standard one
};

struct Header {
    Format format = Format::Unknown;
    Status status = Status::NotThisFormat;
    std::string problem;  // why there is no size; empty when Ok
    std::uint32_t width = 0, height = 0;
    // PNG only: the IHDR fields as stored.
    std::uint8_t bitDepth = 0, colorType = 0, compressionMethod = 0, filterMethod = 0,
                 interlaceMethod = 0;

    bool ok() const { return status == Status::Ok; }
};

// The 8-byte signature, then IHDR as the first chunk with its length of 13.
Header readPng(std::string_view bytes);
// Start of image, then marker segments (0xFF fill bytes allowed before a
// marker) up to the first start-of-frame header (SOF0 to SOF15 but DHT, JPG
// and DAC), whose length must match its component count.
Header readJpeg(std::string_view bytes);
// By the signature: PNG, JPEG, else NotThisFormat.
Header read(std::string_view bytes);
// The header of a file, reading only as much of it as the size needs.
Header readFile(const std::string& absolutePath);

// What the texture loader decodes: at most maxSide pixels on a side and
// maxBytes of decoded pixels (four bytes each).
struct Limits {
    std::uint32_t maxSide = 8192;
    std::uint64_t maxBytes = 64ull << 20;
};
// Why a picture with this header may not be decoded, or empty when it may.
std::string refusal(const Header& h, const Limits& limits = {});

}  // namespace engine::picture
