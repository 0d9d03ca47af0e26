// Image banks (`imageManager`): numbered pictures of a series from which games
// take a random one, which pictures are on the device, and their fetch from the
// storage bucket in the background, one at a time.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/value.h"

namespace app {

using engine::Value;

class ImageManager {
  public:
    using Callback = std::function<void(const Value&)>;
    static ImageManager& instance();
    // Reads the state again (offline: the configured banks, all present).
    void loadData();
    void saveData();
    void resetForTests();

    static std::string getFullFileName(const std::string& licence, const std::string& stem, long n,
                                       const std::string& format);
    std::string getFileName(const Value& bank, long n) const;
    std::string getPath(const Value& bank = Value()) const;
    void addImageBankData(const Value& entry);
    bool imageIsDownloaded(const std::string& fullFileName) const;
    // Fetches one picture record (`licence`, `path`, `filename`, `set`, ...).
    void downloadImage(const Value& options, Callback onComplete = nullptr,
                       Callback progress = nullptr);
    // Throw std::runtime_error when the series has no bank, or none of that set.
    Value getRandomDownloadedImageData(const std::string& licence = "none",
                                       const std::string& set = "png43");
    void getRandomImageData(const std::string& licence, const std::string& set,
                            const Callback& callback, bool synchronous);
    void tryPreloadProcess();

    Value state() const { return state_; }  // `bank`, `downloadCache`
    bool preloadPending() const { return preload_; }
    // The URL of a bucket object (setting `s3Bucket`: a bucket base URL).
    static std::optional<std::string> bucketUrl(const std::string& object);

  private:
    ImageManager();
    Value pictureRecord(const Value& bank, const std::string& fileName) const;
    Value bankOf(const std::string& licence, const std::string& set) const;
    void mark(const std::string& licence, const std::string& set, const std::string& fileName);
    Value state_;
    bool preload_ = true;
    bool online_ = false;
};

ImageManager& imageManager();

}  // namespace app
