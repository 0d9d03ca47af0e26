// The picture header readers on any bytes: the engine's reader, the texture
// loader's size check and the app's PNG and JPEG size readers agree, and none
// reads outside the data.
#include <string>

#include "corelib/tools/jpgLib.h"
#include "corelib/tools/pngLib.h"
#include "engine/picture.h"
#include "fuzz/fuzz.h"

namespace pic = engine::picture;

std::vector<std::string> fuzz::seeds() {
    // The headers are in the first bytes; the rest only slows the replay.
    auto s = resourceFiles({".png", ".jpg"}, 120, 2048);
    using namespace std::string_literals;
    // fill bytes before markers, a restart marker, and frame types past C2
    s.push_back(
        "\xFF\xD8\xFF\xFF\xFF\xE0\x00\x04"
        "ab\xFF\xD0\xFF\xC9\x00\x0B\x08\x01\x00\x02\x00\x01\x01\x11\x00"s);
    s.push_back(
        "\x89PNG\r\n\x1a\n\x00\x00\x00\x0DIHDR\x00\x00\xC3\x50\x00\x00\xC3\x50\x08\x06\x00\x00\x00"s);
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const pic::Header any = pic::read(bytes);
    const pic::Header png = pic::readPng(bytes), jpeg = pic::readJpeg(bytes);
    const pic::Header& same = any.format == pic::Format::Png ? png : jpeg;
    if (any.format != pic::Format::Unknown)
        fuzz::check(
            any.status == same.status && any.width == same.width && any.height == same.height,
            "the readers disagree");
    fuzz::check(any.ok() == any.problem.empty(), "a problem without a failure or the reverse");
    const std::string why = pic::refusal(any);
    if (why.empty())
        fuzz::check(any.width > 0 && any.height > 0 && any.width <= 8192 && any.height <= 8192 &&
                        std::uint64_t(any.width) * any.height * 4 <= (64u << 20),
                    "a picture over the limit passes");

    const auto d = corelib::jpgLib::dimensionsOf(bytes);
    fuzz::check(jpeg.ok() ? d.width == int(jpeg.width) && d.height == int(jpeg.height)
                          : d.width == 0 && d.height == 0,
                "the JPEG size reader differs from the header");
    const auto info = corelib::pngLib::pngInfoOf(bytes);
    fuzz::check(bool(info) == png.ok() && (!info || info->width == png.width),
                "the PNG reader differs from the header");
    fuzz::done();
    return 0;
}
