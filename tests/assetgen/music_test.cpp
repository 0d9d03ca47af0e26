// The shipped music is music: over its few bars the tune moves through
// several notes, and most of the time more than the tune sounds (its chord
// and bass), where a beep holds one note or steps through pure tones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kResources = KIDSAPP_TEST_RESOURCES;
constexpr int kRate = 22050;

// The sound as mono samples at kRate, decoded by ffmpeg (which the build
// needs for its sounds anyway); the path is one of the build's own files.
std::vector<float> decode(const fs::path& file) {
    std::vector<float> out;
    if (file.string().find('\'') != std::string::npos) return out;
    const std::string cmd = "ffmpeg -nostdin -loglevel error -i '" + file.string() +
                            "' -f s16le -ac 1 -ar " + std::to_string(kRate) + " -";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    short buf[4096];
    size_t n;
    while ((n = fread(buf, sizeof(short), 4096, p)) > 0)
        for (size_t i = 0; i < n; ++i) out.push_back(buf[i] / 32768.0f);
    pclose(p);
    return out;
}

// The strength of one frequency over a window (Goertzel, Hann-weighted so that
// a note does not spill into its neighbours).
double strength(const std::vector<float>& s, size_t from, size_t len, double hz) {
    const double k = 2 * std::cos(2 * M_PI * hz / kRate);
    double a = 0, b = 0;
    for (size_t i = 0; i < len; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(len - 1));
        const double c = s[from + i] * w + k * a - b;
        b = a, a = c;
    }
    return std::sqrt(std::max(0.0, a * a + b * b - k * a * b)) / double(len);
}

TEST(SampleMusic, EachTuneMovesThroughNotesOverAChord) {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(kResources))
        if (e.path().extension() == ".mp3" && e.path().filename().string().starts_with("music"))
            files.push_back(e.path());
    ASSERT_GE(files.size(), 10u);
    for (const auto& f : files) {
        SCOPED_TRACE(fs::relative(f, kResources).string());
        const auto s = decode(f);
        ASSERT_GT(s.size(), size_t(kRate) * 5) << "a few bars, not a beep";
        const size_t window = kRate / 4;
        std::set<int> tune;  // the strongest note of each moment
        int windows = 0, chords = 0;
        for (size_t at = 0; at + window <= s.size(); at += window / 2) {
            std::vector<double> notes;  // MIDI 36 to 95
            for (int m = 36; m < 96; ++m)
                notes.push_back(strength(s, at, window, 440 * std::pow(2.0, (m - 69) / 12.0)));
            const auto top = std::max_element(notes.begin(), notes.end());
            if (*top < 1e-3) continue;  // a rest
            ++windows;
            tune.insert(int(top - notes.begin()) + 36);
            // The pitch classes of the notes that stand out at a sixth of the strongest.
            std::set<int> classes;
            for (size_t i = 1; i + 1 < notes.size(); ++i)
                if (notes[i] >= *top / 6 && notes[i] > notes[i - 1] && notes[i] > notes[i + 1])
                    classes.insert(int(i + 36) % 12);
            chords += classes.size() >= 3;
        }
        EXPECT_GE(tune.size(), 5u) << "the tune keeps to " << tune.size() << " notes";
        EXPECT_GE(chords * 5, windows * 2)
            << "a chord under the tune in " << chords << " of " << windows << " moments";
    }
}

}  // namespace
