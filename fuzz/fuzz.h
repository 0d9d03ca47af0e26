// What every fuzz target shares. A target defines LLVMFuzzerTestOneInput and
// fuzz::seeds(); fuzz/driver.cpp gives it a main that replays the seeds (plain
// build, run by CTest) or feeds libFuzzer's corpus with them (fuzz build).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

// The target's seed inputs, made from the resources (source files and
// generated assets) and from a few hostile cases of its own.
std::vector<std::string> seeds();

// The build's resources folder, with the generated assets.
const std::string& resources();

// Files under the resources whose names end in one of the suffixes, sorted by
// path: at most `count` of them, each cut to its first `maxBytes` bytes.
std::vector<std::string> resourceFiles(std::initializer_list<std::string_view> suffixes,
                                       std::size_t count = 1000, std::size_t maxBytes = 1 << 20);
// One file of the resources (empty when it cannot be read).
std::string resourceFile(const std::string& rel);
// Paths of those files, relative to the resources.
std::vector<std::string> resourcePaths(std::initializer_list<std::string_view> suffixes,
                                       std::size_t count = 1000);

// A folder of this process's own, made on first use and removed at exit.
const std::string& scratch();

// Ends an input: drops the log lines it left, so that an input frees what it
// took (libFuzzer checks for leaks whenever it did not, which is slow).
void done();

// Stops the run with a message when a property does not hold (libFuzzer then
// keeps the input).
[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz property broken: %s\n", what.c_str());
    std::abort();
}
inline void check(bool ok, const std::string& what) {
    if (!ok) fail(what);
}

}  // namespace fuzz
