// The JSON reader on any text: it never fails but with nil and a reason, and
// what it reads writes out as JSON that reads back to the same record.
#include <string>

#include "engine/value.h"
#include "fuzz/fuzz.h"

std::vector<std::string> fuzz::seeds() {
    using namespace std::string_literals;
    // The large sheet descriptors are the sheet target's; here they would only slow the replay.
    auto s = resourceFiles({".json"}, 400, 64 << 10);
    std::erase_if(s, [](const std::string& text) { return text.size() > (16 << 10); });
    for (auto hostile : {"{\"a\":1}\0garbage"s, "[1,2,3]\0"s, "{\"a\":1e400,\"b\":-1e400}"s,
                         "[[[[[[[[[[]]]]]]]]]]"s, "\"\\ud800\""s, "{\"k\":\"\\u0000\"}"s, "1e300"s,
                         "{\"a\":{\"a\":{\"a\":null}}}"s, " \t\r\n"s})
        s.push_back(hostile);
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    engine::Value v = engine::parseJson(text, &error, {1 << 20, 64});
    if (v.isNil()) {
        // "null" reads as nil without an error; everything else names its reason.
        if (error.empty() && text.find("null") == std::string_view::npos)
            fuzz::fail("nil without a reason");
        fuzz::done();
        return 0;
    }
    fuzz::check(error.empty(), "a record and an error");
    // Written out, read back and written again: the second pass changes nothing
    // (the first may drop what JSON cannot hold, such as an infinity).
    const std::string once = engine::toJson(v);
    std::string again;
    engine::Value back = engine::parseJson(once, &again);
    fuzz::check(again.empty(), "own output does not read back: " + again);
    const std::string twice = engine::toJson(back);
    engine::Value third = engine::parseJson(twice);
    fuzz::check(engine::toJson(third) == twice, "output differs between passes");
    fuzz::check(engine::parseJson(engine::toJson(v, true)).isNil() == back.isNil(),
                "indented output reads differently");
    engine::deepCopy(v);
    fuzz::done();
    return 0;
}
