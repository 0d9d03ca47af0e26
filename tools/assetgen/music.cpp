// Music from note tables: a melody over a chord a bar, played by three
// synthesised voices (a bell-like lead, a soft pad holding the chord and a
// plucked bass on the bar's first and third beats), written as mono 16-bit
// WAV. Pure arithmetic, so the same table gives the same file on every run.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "assetgen.h"

namespace assetgen {
namespace {

constexpr int kRate = 22050;

// "C4", "G3", "A#4", "Eb3": the note's MIDI number.
int midiOf(const std::string& name) {
    static const int steps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') throw Error("no note \"" + name + "\"");
    int n = steps[name[0] - 'A'];
    size_t at = 1;
    if (name[at] == '#') ++n, ++at;
    if (name[at] == 'b') --n, ++at;
    if (at >= name.size() || !std::isdigit(static_cast<unsigned char>(name[at])))
        throw Error("no octave in the note \"" + name + "\"");
    return n + 12 * (name[at] - '0' + 1);
}

double hz(double midi) { return 440 * std::pow(2.0, (midi - 69) / 12); }

struct Note {
    double start, length;  // seconds
    double midi;
};

// The scale's step from the key for a degree counted from 1 (8 is the octave).
int stepOf(int degree, bool minor) {
    static const int major[] = {0, 2, 4, 5, 7, 9, 11}, natural[] = {0, 2, 3, 5, 7, 8, 10};
    const int d = degree - 1, octave = d >= 0 ? d / 7 : (d - 6) / 7, i = d - octave * 7;
    return 12 * octave + (minor ? natural : major)[i];
}

// Tokens an eighth each: a degree "1".."7" with "'" an octave up or "," down
// (repeatable), "-" holding the note before, "." a rest.
std::vector<Note> melodyOf(const std::string& text, int key, bool minor, double eighth) {
    std::vector<Note> out;
    double t = 0;
    bool holding = false;
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == ' ' || c == '|') {
            ++at;
            continue;
        }
        if (c == '-') {
            if (holding) out.back().length += eighth;
            t += eighth, ++at;
            continue;
        }
        if (c == '.') {
            holding = false;
            t += eighth, ++at;
            continue;
        }
        if (c < '1' || c > '8') throw Error(std::string("a melody holds degrees, not '") + c + "'");
        int octave = 0;
        const int degree = c - '0';
        for (++at; at < text.size() && (text[at] == '\'' || text[at] == ','); ++at)
            octave += text[at] == '\'' ? 1 : -1;
        out.push_back({t, eighth, double(key + stepOf(degree, minor) + 12 * octave)});
        holding = true;
        t += eighth;
    }
    return out;
}

void add(std::vector<float>& pcm, double start, double seconds, double fade,
         const std::function<double(double)>& voice) {
    const size_t from = size_t(start * kRate),
                 to = std::min(pcm.size(), size_t((start + seconds + fade) * kRate));
    for (size_t i = from; i < to; ++i) {
        const double t = double(i) / kRate - start;
        // Ends fade out instead of clicking.
        const double tail = t > seconds ? std::max(0.0, 1 - (t - seconds) / fade) : 1;
        pcm[i] += float(voice(t) * tail);
    }
}

}  // namespace

void writeMusic(const std::string& specText, const std::string& wavPath) {
    const nlohmann::json spec = nlohmann::json::parse(specText);
    const int key = midiOf(spec.value("key", std::string("C4")));
    const bool minor = spec.value("mode", std::string("major")) == "minor";
    const double bpm = spec.value("bpm", 110.0), eighth = 30 / bpm, bar = 8 * eighth;
    std::vector<int> chords;
    for (const auto& c : spec.at("chords")) chords.push_back(c.get<int>());
    const std::string melody = spec.at("melody").get<std::string>();
    if (chords.empty()) throw Error("music without chords");
    const double seconds = bar * double(chords.size());
    std::vector<float> pcm(size_t(seconds * kRate) + 1);

    // The lead: a bell-like tone that rings and fades.
    for (const Note& n : melodyOf(melody, key, minor, eighth)) {
        if (n.start >= seconds) throw Error("the melody is longer than its chords");
        const double f = hz(n.midi);
        add(pcm, n.start, n.length, 0.08, [f](double t) {
            const double env = std::min(1.0, t / 0.01) * std::exp(-2.2 * t);
            return 0.3 * env *
                   (std::sin(2 * M_PI * f * t) + 0.35 * std::sin(4 * M_PI * f * t) +
                    0.12 * std::sin(6 * M_PI * f * t));
        });
    }
    for (size_t b = 0; b < chords.size(); ++b) {
        const double start = bar * double(b);
        const int root = key - 12 + stepOf(chords[b], minor);
        // The pad: the chord's three notes below the tune, swelling in.
        for (int k = 0; k < 3; ++k) {
            const double f = hz(key - 12 + stepOf(chords[b] + 2 * k, minor));
            add(pcm, start, bar - 0.05, 0.05, [f](double t) {
                const double env = std::min(1.0, t / 0.12);
                return 0.06 * env * (std::sin(2 * M_PI * f * t) + 0.2 * std::sin(4 * M_PI * f * t));
            });
        }
        // The bass: the chord's root, plucked on beats one and three.
        const double fb = hz(root - 12);
        for (double beat : {0.0, 4.0})
            add(pcm, start + beat * eighth, 2 * eighth, 0.05, [fb](double t) {
                const double env = std::min(1.0, t / 0.005) * std::exp(-4 * t);
                return 0.28 * env *
                       (std::sin(2 * M_PI * fb * t) + 0.3 * std::sin(4 * M_PI * fb * t));
            });
    }
    float peak = 0;
    for (float s : pcm) peak = std::max(peak, std::abs(s));
    const float gain = peak > 0 ? 0.7f / peak : 1;

    std::ofstream out(wavPath, std::ios::binary | std::ios::trunc);
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.put(char((v >> (8 * i)) & 255));
    };
    auto u16 = [&](std::uint16_t v) {
        out.put(char(v & 255));
        out.put(char(v >> 8));
    };
    const std::uint32_t bytes = std::uint32_t(pcm.size() * 2);
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (float s : pcm) u16(std::uint16_t(std::int16_t(std::lround(s * gain * 32767))));
    if (!out) throw Error("cannot write " + wavPath);
}

}  // namespace assetgen
