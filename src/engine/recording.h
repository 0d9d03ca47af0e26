// Microphone recording to a WAV file, and a tuner giving the microphone's level and pitch
// (also without a file). Playback of a recording goes through engine/audio.h.
//
// Capture runs on SDL's audio thread; samples are handed over and analysed in update() on
// the main loop. Headless (dummy driver, no capture device) recording is unavailable unless a
// test feeds samples through the test input.
#pragma once

#include <memory>
#include <string>

namespace engine {

class Recording {
  public:
    static constexpr int kSampleRate = 22050;  // mono, 16-bit

    // path: the WAV file to write (absolute), or empty for a tuner without a file.
    explicit Recording(std::string path = "");
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // Whether a capture device (or the test input) can deliver samples.
    static bool available();

    // False, with a log line, when recording is unavailable or the file cannot be written.
    // A new recording replaces the file; stopRecording completes it.
    bool startRecording();
    void stopRecording();
    bool isRecording() const;

    bool startTuner();
    void stopTuner();
    bool isTunerOn() const;
    // RMS of the latest samples, 0..1 (full-scale sine: 0.707).
    double tunerLevel() const;
    // Fundamental frequency in Hz by autocorrelation; 0 for silence or no clear pitch.
    double tunerFrequency() const;

    // Drains captured samples: writes them to the file and updates level and pitch.
    void update();
    // update() of every recording that takes samples; the runtime calls it once per frame.
    static void updateAll();

    const std::string& path() const { return path_; }
    double recordedMs() const;

    struct Impl;

  private:
    std::string path_;
    std::unique_ptr<Impl> impl_;
};

namespace recording::test {
// Replaces the capture device by a fed source, for tests and headless runs.
void useFedInput(bool on);
// Mono samples in -1..1 at Recording::kSampleRate, delivered to every open recording.
void feed(const float* samples, std::size_t count);
}  // namespace recording::test

}  // namespace engine
