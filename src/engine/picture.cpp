/*
 * Recognises a PNG or JPEG from its leading bytes and takes its size from the header without
 * decoding a pixel. The readers work on a view of the bytes so far and report problems as a status
 * and a text in the Header. The Truncated status also steers the file path: it makes readFile
 * fetch more and parse again from the start. A caller gets a Header first and then passes it to
 * refusal, which weighs it against limits.
 */
#include "engine/picture.h"

#include <cstdio>
#include <fstream>

namespace engine::picture {
namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};

// The cast stops bytes from 0x80 up turning negative where char is signed. These three helpers
// check no bounds, so callers compare the size first.
unsigned byteAt(std::string_view b, size_t i) { return static_cast<unsigned char>(b[i]); }
unsigned word16(std::string_view b, size_t i) { return byteAt(b, i) << 8 | byteAt(b, i + 1); }
std::uint32_t word32(std::string_view b, size_t i) {
    return std::uint32_t(byteAt(b, i)) << 24 | std::uint32_t(byteAt(b, i + 1)) << 16 |
           std::uint32_t(byteAt(b, i + 2)) << 8 | byteAt(b, i + 3);
}

Header failed(Format f, Status s, std::string problem) {
    Header h;
    h.format = f;
    h.status = s;
    h.problem = std::move(problem);
    return h;
}

std::string hex(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", v & 0xFF);
    return buf;
}

// Accepts a partial signature too: three matching bytes are enough, so a short start of a PNG
// reaches readPng and comes back as Truncated rather than as an unknown format. Empty data doesn't
// match.
bool isPngStart(std::string_view b) {
    for (size_t i = 0; i < b.size() && i < 8; ++i)
        if (byteAt(b, i) != kPngSignature[i]) return false;
    return !b.empty();
}

// A marker whose segment is a frame header: C0 to CF but C4 (DHT), C8 (JPG)
// and CC (DAC).
bool isStartOfFrame(unsigned code) {
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

}  // namespace

Header readPng(std::string_view b) {
    const Format f = Format::Png;
    if (!isPngStart(b)) return failed(f, Status::NotThisFormat, "no PNG signature");
    if (b.size() < 8) return failed(f, Status::Truncated, "the data ends in the signature");
    // length (4), "IHDR" (4), then 13 bytes of fields
    if (b.size() < 8 + 8 + 13) return failed(f, Status::Truncated, "the data ends before IHDR");
    if (b.substr(12, 4) != "IHDR")
        return failed(f, Status::Malformed, "the first chunk is not IHDR");
    if (word32(b, 8) != 13)
        return failed(f, Status::Malformed,
                      "IHDR is " + std::to_string(word32(b, 8)) + " bytes long, not 13");
    Header h;
    h.format = f;
    h.status = Status::Ok;
    // The fields are copied as stored; a zero width or height still gives Ok here and is turned
    // down in refusal.
    h.width = word32(b, 16);
    h.height = word32(b, 20);
    h.bitDepth = static_cast<std::uint8_t>(byteAt(b, 24));
    h.colorType = static_cast<std::uint8_t>(byteAt(b, 25));
    h.compressionMethod = static_cast<std::uint8_t>(byteAt(b, 26));
    h.filterMethod = static_cast<std::uint8_t>(byteAt(b, 27));
    h.interlaceMethod = static_cast<std::uint8_t>(byteAt(b, 28));
    return h;
}

// Walks the segments from marker to marker until a frame header turns up. At the top of each turn
// p stands where the next marker must begin.
Header readJpeg(std::string_view b) {
    const Format f = Format::Jpeg;
    const size_t n = b.size();
    if (n < 2 || byteAt(b, 0) != 0xFF || byteAt(b, 1) != 0xD8)
        return failed(f, Status::NotThisFormat, "no start of image");
    size_t p = 2;
    for (;;) {
        if (p >= n) return failed(f, Status::Truncated, "the data ends before the frame header");
        if (byteAt(b, p) != 0xFF)
            return failed(
                f, Status::Malformed,
                "no marker at byte " + std::to_string(p) + " (found " + hex(byteAt(b, p)) + ")");
        // Any number of 0xFF fill bytes may stand before a marker's code.
        while (p < n && byteAt(b, p) == 0xFF) ++p;
        if (p >= n) return failed(f, Status::Truncated, "the data ends in a marker");
        const unsigned code = byteAt(b, p++);
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;  // no length
        // None of these may come first: 0xDA starts the compressed scan, which needs the frame
        // header, and 0xD9 ends the image.
        if (code == 0x00 || code == 0xD8 || code == 0xD9 || code == 0xDA)
            return failed(f, Status::Malformed, "marker " + hex(code) + " before the frame header");
        if (p + 2 > n) return failed(f, Status::Truncated, "the data ends in a segment length");
        // The length counts its own two bytes, so below 2 is impossible, and adding it to p lands
        // on the next marker. With FF E0 00 10 at byte 2, p is 4 here, len is 16 and the next
        // marker is at 20.
        const size_t len = word16(b, p);
        if (len < 2)
            return failed(f, Status::Malformed,
                          "segment " + hex(code) + " claims " + std::to_string(len) + " bytes");
        if (isStartOfFrame(code)) {
            // length (2), precision (1), height (2), width (2), components (1),
            // then three bytes a component
            if (p + 8 > n) return failed(f, Status::Truncated, "the data ends in the frame header");
            const size_t components = byteAt(b, p + 7);
            // Three components need a length of 8 + 9 = 17. The component bytes themselves aren't
            // read, so they may lie past the end of the data.
            if (len != 8 + 3 * components)
                return failed(f, Status::Malformed,
                              "frame header of " + std::to_string(len) + " bytes for " +
                                  std::to_string(components) + " components");
            Header h;
            h.format = f;
            h.status = Status::Ok;
            // JPEG stores the height before the width.
            h.height = word16(b, p + 3);
            h.width = word16(b, p + 5);
            return h;
        }
        // A segment ending exactly at n passes, and the next turn reports Truncated.
        if (p + len > n) return failed(f, Status::Truncated, "the data ends in a segment");
        p += len;
    }
}

Header read(std::string_view b) {
    if (isPngStart(b)) return readPng(b);
    if (b.size() >= 2 && byteAt(b, 0) == 0xFF && byteAt(b, 1) == 0xD8) return readJpeg(b);
    return failed(Format::Unknown, Status::NotThisFormat, "not a PNG or JPEG picture");
}

Header readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return failed(Format::Unknown, Status::NotThisFormat, "cannot open the file");
    // A PNG's size is in its first 29 bytes; a JPEG's frame header usually
    // follows a few small segments, but metadata may push it further.
    std::string data;
    // Grows eightfold while the header is out of reach: 4096, 32768, 262144 bytes and so on.
    size_t want = 4096;
    for (;;) {
        size_t had = data.size();
        data.resize(want);
        in.read(data.data() + had, std::streamsize(want - had));
        // Cuts the buffer back to what was really read, so the parser never sees the padding from
        // resize.
        data.resize(had + size_t(in.gcount()));
        Header h = read(data);
        // A short read puts the stream in a failed state, which ends the loop at the end of the
        // file with Truncated as the answer.
        if (h.status != Status::Truncated || !in) return h;
        want *= 8;
    }
}

// An empty result means the picture is acceptable; sizes equal to a limit pass.
std::string refusal(const Header& h, const Limits& limits) {
    if (!h.ok()) return h.problem;
    if (h.width == 0 || h.height == 0)
        return "no pixels (" + std::to_string(h.width) + " x " + std::to_string(h.height) + ")";
    const std::string size = std::to_string(h.width) + " x " + std::to_string(h.height);
    if (h.width > limits.maxSide || h.height > limits.maxSide)
        return size + " pixels, more than " + std::to_string(limits.maxSide) + " on a side";
    // Four bytes a pixel, widened before multiplying: 40000 x 40000 needs 6,400,000,000 bytes,
    // which would wrap in 32 bits and slip under the limit.
    const std::uint64_t bytes = std::uint64_t(h.width) * h.height * 4;
    if (bytes > limits.maxBytes)
        return size + " pixels, " + std::to_string(bytes >> 20) + " MiB decoded, more than " +
               std::to_string(limits.maxBytes >> 20) + " MiB";
    return {};
}

}  // namespace engine::picture
